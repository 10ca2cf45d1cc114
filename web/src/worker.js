// The worker's side: runs of the compiled tool away from the page's main
// thread, so that the page answers clicks and keys while a thousand files
// are checked and listed. The worker's text is the compiled tool's
// JavaScript followed by this bundle; the page sends the compiled module.
import { run } from './tool.js';
import * as Listing from './listing.js';

/** @typedef {import('./protocol.js').Job} Job */
/** @typedef {import('./protocol.js').Answer} Answer */

/** @type {WebAssembly.Module | null} */
let compiled = null;

// The worker's global scope, as far as it is used here.
const scope = /** @type {{ postMessage(message: Answer): void, addEventListener(type: 'message', listener: (e: MessageEvent) => void): void }} */ (
  /** @type {unknown} */ (globalThis));

/**
 * @param {Job} job
 * @returns {unknown}
 */
function work(job) {
  const here = compiled;
  if (!here) throw new Error('the worker has no compiled tool yet');
  /** @type {import('./tool.js').Runner} */
  const runner = (argv, files, options) => run(here, argv, files, options);
  switch (job.op) {
    case 'check': return Listing.check(runner, job.sources);
    case 'list': return Listing.list(runner, job.sources);
    case 'run': return runner(job.argv, job.files, job.options);
    default: throw new Error('unknown job');
  }
}

scope.addEventListener('message', (e) => {
  const message = /** @type {import('./protocol.js').Start | import('./protocol.js').Ask} */ (e.data);
  if (message.type === 'start') { compiled = message.compiled; return; }
  try {
    scope.postMessage({ id: message.id, value: work(message.job) });
  } catch (error) {
    scope.postMessage({ id: message.id, error: error instanceof Error ? error.message : String(error) });
  }
});

// The compiled module could not be received: the page does the work itself.
globalThis.addEventListener('messageerror', () => scope.postMessage({ id: -1, error: 'the compiled tool did not reach the worker' }));
