// The messages between the page and its workers. The page sends the
// compiled tool once; the worker says when it is ready; then the page asks
// for jobs, and each answer names the job it answers. An 'open' job hands
// the worker the browser's File objects themselves (a File crosses by
// reference, not by its bytes): the worker reads them, has the tool check
// and list them, and answers with what the tool said and a digest of each
// file's bytes, never the bytes.

/**
 * @typedef {{ type: 'start', compiled: WebAssembly.Module }} Start
 * @typedef {{ op: 'open', files: Blob[] }} OpenJob
 * @typedef {{ op: 'run', argv: string[], files: import('./tool.js').Files, options: import('./tool.js').RunOptions }} RunJob
 * @typedef {OpenJob | RunJob} Job
 * @typedef {{ type: 'job', id: number, job: Job }} Ask
 * @typedef {{ id: number, value: unknown, error?: undefined } | { id: number, error: string, value?: undefined }} Answer
 * @typedef {{ ready: true }} Ready
 */

/**
 * What reading one file gave: the digest of its bytes and how many there
 * were, or why it could not be read (a reason with the page's own code).
 * @typedef {{ digest: string, size: number, reason?: undefined } | { reason: import('./said.js').Said, digest?: undefined, size?: undefined }} ReadFile
 */

/**
 * The answer to an 'open' job: for each file, what reading it gave; for
 * the files read, in their order, what -c says and the teams -l lists; and
 * how long the reading and the tool's runs took.
 * @typedef {{
 *   read: ReadFile[],
 *   checked: import('./listing.js').Checked[],
 *   listed: import('./listing.js').Listed,
 *   readMs: number,
 *   toolMs: number,
 * }} Opened
 */

export {};
