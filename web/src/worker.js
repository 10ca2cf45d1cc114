// The worker's side: runs of the compiled tool away from the page's main
// thread, so that the page answers clicks and keys while a thousand files
// are read, checked and listed. The worker's text is the compiled tool's
// JavaScript followed by this bundle; the page sends the compiled module.
import { run, keeper } from './tool.js';
import * as Opening from './opening.js';

/** @typedef {import('./protocol.js').Job} Job */

/** @type {WebAssembly.Module | null} */
let compiled = null;
/**
 * The runs that check and list opened files share a kept instance.
 * @type {import('./tool.js').Runner | null}
 */
let opener = null;

// The worker's global scope, as far as it is used here.
const scope = /** @type {{
 *   postMessage(message: import('./protocol.js').Answer | import('./protocol.js').Ready): void,
 *   addEventListener(type: string, listener: (e: MessageEvent) => void): void,
 * }} */ (/** @type {unknown} */ (globalThis));

/** @returns {import('./tool.js').Runner} */
function runner() {
  const here = compiled;
  if (!here) throw new Error('the worker has no compiled tool yet');
  return (argv, files, options) => run(here, argv, files, options);
}

/**
 * An 'open' job, once its files are read: what the tool says of them.
 * @param {Awaited<ReturnType<typeof Opening.readAll>>} read
 * @returns {import('./protocol.js').Opened}
 */
function open(read) {
  if (!compiled) throw new Error('the worker has no compiled tool yet');
  opener ??= keeper(compiled);
  return Opening.answer(opener, read);
}

// Jobs are answered in the order they came. The files of an 'open' job are
// read once those of the job before it are, so that the next job's files
// arrive while the tool checks this one's, and the first job's files are
// not read alongside those of the jobs after it.
/** @type {Promise<void>} */
let queue = Promise.resolve();
/** @type {Promise<unknown>} */
let reads = Promise.resolve();

scope.addEventListener('message', (e) => {
  const message = /** @type {import('./protocol.js').Start | import('./protocol.js').Ask} */ (e.data);
  if (message.type === 'start') {
    compiled = message.compiled;
    scope.postMessage({ ready: true });
    return;
  }
  const { id, job } = message;
  const reading = job.op === 'open' ? reads.then(() => Opening.readAll(job.files)) : null;
  if (reading) reads = reading.catch(() => {});
  queue = queue.then(async () => {
    try {
      const value = reading ? open(await reading) : job.op === 'run' ? runner()(job.argv, job.files, job.options) : undefined;
      scope.postMessage({ id, value });
    } catch (error) {
      scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
    }
  });
});

// The compiled module could not be received: the page does the work itself.
scope.addEventListener('messageerror', () => scope.postMessage({ id: -1, error: 'the compiled tool did not reach the worker' }));
