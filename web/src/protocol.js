// The messages between the page and its workers. The page sends the
// compiled tool once, then asks for runs; each answer names the question it
// answers.

/**
 * @typedef {{ type: 'start', compiled: WebAssembly.Module }} Start
 * @typedef {{ op: 'check', sources: Uint8Array[] }} CheckJob
 * @typedef {{ op: 'list', sources: Uint8Array[] }} ListJob
 * @typedef {{ op: 'run', argv: string[], files: import('./tool.js').Files, options: import('./tool.js').RunOptions }} RunJob
 * @typedef {CheckJob | ListJob | RunJob} Job
 * @typedef {{ type: 'job', id: number, job: Job }} Ask
 * @typedef {{ id: number, value: unknown, error?: undefined } | { id: number, error: string, value?: undefined }} Answer
 */

export {};
