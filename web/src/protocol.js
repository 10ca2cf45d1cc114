// The messages between the page and its workers. The page sends the
// compiled tool once; the worker says when it is ready; then the page asks
// for jobs, and each answer names the job it answers. The saves of an
// 'open' job are handed over, not copied (copying a batch of them costs
// the page more than the job), and come back with the answer, whether the
// job succeeded or not.

/**
 * @typedef {{ type: 'start', compiled: WebAssembly.Module }} Start
 * @typedef {{ op: 'open', sources: Uint8Array[] }} OpenJob
 * @typedef {{ op: 'run', argv: string[], files: import('./tool.js').Files, options: import('./tool.js').RunOptions }} RunJob
 * @typedef {OpenJob | RunJob} Job
 * @typedef {{ type: 'job', id: number, job: Job }} Ask
 * @typedef {{ checked: import('./listing.js').Checked[], listed: import('./listing.js').Listed }} Opened
 * @typedef {{ id: number, value: unknown, sources?: Uint8Array[], error?: undefined }
 *   | { id: number, error: string, sources?: Uint8Array[], value?: undefined }} Answer
 * @typedef {{ ready: true }} Ready
 */

/**
 * The buffers of `sources`, to hand over with a message.
 * @param {Uint8Array[]} sources
 * @returns {ArrayBuffer[]}
 */
export const buffersOf = (sources) => [...new Set(sources.map((s) => /** @type {ArrayBuffer} */ (s.buffer)))];
