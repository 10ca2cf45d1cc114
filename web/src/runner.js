// Where the page's runs of the tool are made. The compiled module is made
// once, from the bytes inside this page, and every run gets a fresh instance
// of it.
//
// Checking and listing opened files, and the scripting hook's runs, go to
// workers (two where the machine has two cores: one checks while the other
// lists), so the page answers clicks and keys while a thousand files are
// read. The runs that make the new save answer a click whose result is drawn
// in the same frame; they take a few milliseconds and are made here.
import wasm from 'rostrix:wasm';
import workerText from 'rostrix:worker';
import { run as runWith, compile } from './tool.js';
import * as Listing from './listing.js';

/** @typedef {import('./tool.js').Files} Files */
/** @typedef {import('./tool.js').RunOptions} RunOptions */
/** @typedef {import('./tool.js').RunResult} RunResult */
/** @typedef {import('./protocol.js').Job} Job */

/** @type {WebAssembly.Module | null} */
let compiled = null;
const module = () => {
  if (!compiled) compiled = compile(wasm);
  return compiled;
};

/**
 * One run of the tool here, on the page's thread.
 * @type {import('./tool.js').Runner}
 */
export const run = (argv, files, options) => runWith(module(), argv, files, options);

/**
 * The teams -l lists for each source, listed here.
 * @param {Uint8Array[]} sources
 * @returns {import('./listing.js').Listed}
 */
export const list = (sources) => Listing.list(run, sources);


/**
 * A job done here: what a worker that cannot start would have done.
 * @param {Job} job
 * @returns {unknown}
 */
function workHere(job) {
  switch (job.op) {
    case 'check': return Listing.check(run, job.sources);
    case 'list': return Listing.list(run, job.sources);
    default: return run(job.argv, job.files, job.options);
  }
}

/** @typedef {{ ask(job: Job): Promise<unknown> }} Helper */

/** @type {string | null} */
let workerUrl = null;

// A worker's text: the compiled tool's JavaScript, as the page holds it in
// its own script element, then the worker's bundle.
function source() {
  if (!workerUrl) {
    const core = document.getElementById('rostrix-core')?.textContent;
    if (!core) throw new Error('the compiled tool is missing from the page');
    workerUrl = URL.createObjectURL(new Blob([core, '\n', workerText], { type: 'text/javascript' }));
  }
  return workerUrl;
}

/**
 * A worker, handed the compiled module. Should it fail to start, or fail
 * later, its jobs are done here.
 * @returns {Helper}
 */
function startHelper() {
  /** @type {Worker | null} */
  let worker = null;
  /** @type {Map<number, { resolve(value: unknown): void, reject(error: Error): void, job: Job }>} */
  const pending = new Map();
  let next = 0;
  const fail = () => {
    worker?.terminate();
    worker = null;
    // What was asked of it is done here instead.
    for (const [id, p] of pending) {
      pending.delete(id);
      try { p.resolve(workHere(p.job)); } catch (e) { p.reject(e instanceof Error ? e : new Error(String(e))); }
    }
  };
  try {
    worker = new Worker(source());
    worker.addEventListener('message', (e) => {
      const answer = /** @type {import('./protocol.js').Answer} */ (e.data);
      const p = pending.get(answer.id);
      if (answer.id < 0) { fail(); return; }
      if (!p) return;
      pending.delete(answer.id);
      if (answer.error !== undefined) p.reject(new Error(answer.error));
      else p.resolve(answer.value);
    });
    worker.addEventListener('error', (e) => { e.preventDefault(); fail(); });
    worker.addEventListener('messageerror', fail);
    worker.postMessage({ type: 'start', compiled: module() });
  } catch {
    fail();
  }
  return {
    ask(job) {
      if (!worker) return Promise.resolve().then(() => workHere(job));
      const id = next++;
      const answer = new Promise((resolve, reject) => { pending.set(id, { resolve, reject, job }); });
      worker.postMessage({ type: 'job', id, job });
      return answer;
    },
  };
}

/** @type {Helper[]} */
const helpers = [];
function workers() {
  if (!helpers.length) {
    const count = Math.min(2, Math.max(1, navigator.hardwareConcurrency || 1));
    for (let i = 0; i < count; i++) helpers.push(startHelper());
  }
  return helpers;
}

/**
 * What -c says of each source and the teams -l lists for it, from the
 * workers.
 * @param {Uint8Array[]} sources
 * @returns {Promise<{ checked: import('./listing.js').Checked[], listed: import('./listing.js').Listed }>}
 */
export async function checkAndList(sources) {
  const [checker, lister = checker] = workers();
  const [checked, listed] = await Promise.all([checker.ask({ op: 'check', sources }), lister.ask({ op: 'list', sources })]);
  return {
    checked: /** @type {import('./listing.js').Checked[]} */ (checked),
    listed: /** @type {import('./listing.js').Listed} */ (listed),
  };
}

/**
 * Settled once the module is compiled and a first run shows that an
 * instance starts. The workers start then too, so that they are ready when
 * the first files come.
 * @type {Promise<true>}
 */
export const ready = Promise.resolve().then(() => { run(['-v']); workers(); return true; });

let turn = 0;
/**
 * One run of the tool in a worker.
 * @param {string[]} argv
 * @param {Files} files
 * @param {RunOptions} options
 * @returns {Promise<RunResult>}
 */
export async function runAway(argv, files, options) {
  const all = workers();
  const helper = all[turn++ % all.length];
  return /** @type {RunResult} */ (await helper.ask({ op: 'run', argv, files, options }));
}
