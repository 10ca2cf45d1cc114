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
import { buffersOf } from './protocol.js';

/** @typedef {import('./tool.js').Files} Files */
/** @typedef {import('./tool.js').RunOptions} RunOptions */
/** @typedef {import('./tool.js').RunResult} RunResult */
/** @typedef {import('./protocol.js').Job} Job */
/** @typedef {import('./protocol.js').Opened} Opened */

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
  if (job.op === 'run') return run(job.argv, job.files, job.options);
  /** @type {Opened} */
  const opened = { checked: Listing.check(run, job.sources), listed: Listing.list(run, job.sources) };
  return opened;
}

/**
 * A job's answer: its value, and for an 'open' job the saves handed back.
 * @typedef {{ value: unknown, sources?: Uint8Array[] }} Done
 */

/** @typedef {{ ask(job: Job): Promise<Done> }} Helper */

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
 * A worker, handed the compiled module. Jobs wait until it says it is
 * ready, so that no save is handed to a worker that cannot start; should it
 * fail to start, its jobs are done here. Should it fail later, the saves it
 * holds are lost with it, and the jobs it holds fail.
 * @returns {Helper}
 */
function startHelper() {
  /** @type {Worker | null} */
  let worker = null;
  let ready = false;
  /** @type {{ id: number, job: Job }[]} */
  const waiting = [];
  /** @type {Map<number, { resolve(done: Done): void, reject(error: Error): void, job: Job }>} */
  const pending = new Map();
  let next = 0;

  /** @param {{ id: number, job: Job }} ask */
  const send = (ask) => {
    if (!worker) return;
    const transfer = ask.job.op === 'open' ? buffersOf(ask.job.sources) : [];
    worker.postMessage({ type: 'job', ...ask }, transfer);
  };
  const fail = () => {
    worker?.terminate();
    worker = null;
    for (const [id, p] of pending) {
      pending.delete(id);
      const lost = ready && p.job.op === 'open';
      if (lost) { p.reject(new Error('a worker stopped while it checked the files')); continue; }
      try { p.resolve({ value: workHere(p.job) }); } catch (e) { p.reject(e instanceof Error ? e : new Error(String(e))); }
    }
  };
  try {
    worker = new Worker(source());
    worker.addEventListener('message', (e) => {
      const answer = /** @type {import('./protocol.js').Answer | import('./protocol.js').Ready} */ (e.data);
      if ('ready' in answer) {
        ready = true;
        for (const ask of waiting.splice(0)) send(ask);
        return;
      }
      if (answer.id < 0) { fail(); return; }
      const p = pending.get(answer.id);
      if (!p) return;
      pending.delete(answer.id);
      if (answer.error !== undefined) p.reject(new Error(answer.error));
      else p.resolve({ value: answer.value, sources: answer.sources });
    });
    worker.addEventListener('error', (e) => { e.preventDefault(); fail(); });
    worker.addEventListener('messageerror', fail);
    worker.postMessage({ type: 'start', compiled: module() });
  } catch {
    fail();
  }
  return {
    ask(job) {
      if (!worker) return Promise.resolve().then(() => ({ value: workHere(job) }));
      const id = next++;
      /** @type {Promise<Done>} */
      const answer = new Promise((resolve, reject) => { pending.set(id, { resolve, reject, job }); });
      if (ready) send({ id, job });
      else waiting.push({ id, job });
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
 * workers, each of which takes a share of the sources. The sources are
 * handed to the workers and back: each one comes back as a new array with
 * the same bytes, in `sources`, and the arrays given are left empty.
 * @param {Uint8Array[]} given
 * @returns {Promise<Opened & { sources: Uint8Array[] }>}
 */
export async function checkAndList(given) {
  const all = workers();
  const share = Math.ceil(given.length / all.length);
  const parts = all.map((_, k) => given.slice(k * share, (k + 1) * share)).filter((p) => p.length > 0);
  const done = await Promise.all(parts.map((part, k) => all[k].ask({ op: 'open', sources: part })));
  /** @type {Opened & { sources: Uint8Array[] }} */
  const merged = { checked: [], listed: { teams: [], messages: '' }, sources: [] };
  done.forEach((d, k) => {
    const opened = /** @type {Opened} */ (d.value);
    merged.checked.push(...opened.checked);
    merged.listed.teams.push(...opened.listed.teams);
    merged.listed.messages += opened.listed.messages;
    merged.sources.push(...(d.sources || parts[k]));
  });
  return merged;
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
  return /** @type {RunResult} */ ((await helper.ask({ op: 'run', argv, files, options })).value);
}
