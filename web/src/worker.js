// The worker's side: runs of the compiled tool away from the page's main
// thread, so that the page answers clicks and keys while a thousand files
// are checked and listed. The worker's text is the compiled tool's
// JavaScript followed by this bundle; the page sends the compiled module.
import { run } from './tool.js';
import * as Listing from './listing.js';
import { buffersOf } from './protocol.js';

/** @typedef {import('./protocol.js').Job} Job */

/** @type {WebAssembly.Module | null} */
let compiled = null;

// The worker's global scope, as far as it is used here.
const scope = /** @type {{
 *   postMessage(message: import('./protocol.js').Answer | import('./protocol.js').Ready, transfer?: Transferable[]): void,
 *   addEventListener(type: string, listener: (e: MessageEvent) => void): void,
 * }} */ (/** @type {unknown} */ (globalThis));

/**
 * @param {Job} job
 * @returns {unknown}
 */
function work(job) {
  const here = compiled;
  if (!here) throw new Error('the worker has no compiled tool yet');
  /** @type {import('./tool.js').Runner} */
  const runner = (argv, files, options) => run(here, argv, files, options);
  if (job.op === 'run') return runner(job.argv, job.files, job.options);
  /** @type {import('./protocol.js').Opened} */
  const opened = { checked: Listing.check(runner, job.sources), listed: Listing.list(runner, job.sources) };
  return opened;
}

scope.addEventListener('message', (e) => {
  const message = /** @type {import('./protocol.js').Start | import('./protocol.js').Ask} */ (e.data);
  if (message.type === 'start') {
    compiled = message.compiled;
    scope.postMessage({ ready: true });
    return;
  }
  // The saves go back to the page with the answer.
  const sources = message.job.op === 'open' ? message.job.sources : undefined;
  const transfer = sources ? buffersOf(sources) : [];
  try {
    scope.postMessage({ id: message.id, value: work(message.job), sources }, transfer);
  } catch (error) {
    scope.postMessage({ id: message.id, error: error instanceof Error ? error.message : String(error), sources }, transfer);
  }
});

// The compiled module could not be received: the page does the work itself.
scope.addEventListener('messageerror', () => scope.postMessage({ id: -1, error: 'the compiled tool did not reach the worker' }));
