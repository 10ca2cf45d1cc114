// Where the page's runs of the tool are made. The compiled module is made
// once, from the bytes inside this page; every run gets a fresh instance of
// it, but for the runs that check and list opened files, which share one
// kept instance in each place they are made (see tool.js).
//
// Reading, checking and listing opened files, and the scripting hook's
// runs, go to workers (two where the machine has two cores, each with its
// share of the files), so the page answers clicks and keys, and draws the
// files already done, while a thousand files are read. The runs that make
// the new save answer a click whose result is drawn in the same frame; they
// take a few milliseconds and are made here.
import wasm from 'rostrix:wasm';
import workerText from 'rostrix:worker';
import { run as runWith, keeper, compile } from './tool.js';
import * as Listing from './listing.js';
import * as Opening from './opening.js';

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
 * One run of the tool here, on the page's thread. Each is told to the
 * document (the event rostrix-run, with its arguments), so that the page's
 * tests can count the runs a click makes.
 * @type {import('./tool.js').Runner}
 */
export const run = (argv, files, options) => {
  document.dispatchEvent(new CustomEvent('rostrix-run', { detail: { argv: Array.from(argv) } }));
  return runWith(module(), argv, files, options);
};

/**
 * The teams -l lists for each source, listed here.
 * @param {Uint8Array[]} sources
 * @returns {import('./listing.js').Listed}
 */
export const list = (sources) => Listing.list(run, sources);


/**
 * The runs that check and list files opened here share a kept instance.
 * @type {import('./tool.js').Runner | null}
 */
let opener = null;

/**
 * A job done here: what a worker that cannot start, or stops, would have
 * done.
 * @param {Job} job
 * @returns {Promise<unknown>}
 */
async function workHere(job) {
  if (job.op === 'run') return run(job.argv, job.files, job.options);
  opener ??= keeper(module());
  return Opening.answer(opener, await Opening.readAll(job.files));
}

/** @typedef {{ ask(job: Job): Promise<unknown>, idle(): boolean, stop(): void }} Helper */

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
 * ready; should it fail to start, or stop, the jobs it holds are done here
 * (a job holds the files themselves, never bytes the worker took).
 * @returns {Helper}
 */
function startHelper() {
  /** @type {Worker | null} */
  let worker = null;
  let ready = false;
  /** @type {{ id: number, job: Job }[]} */
  const waiting = [];
  /** @type {Map<number, { resolve(value: unknown): void, reject(error: Error): void, job: Job }>} */
  const pending = new Map();
  let next = 0;

  /** @param {{ id: number, job: Job }} ask */
  const send = (ask) => { worker?.postMessage({ type: 'job', ...ask }); };
  const fail = () => {
    worker?.terminate();
    worker = null;
    waiting.length = 0;
    for (const [id, p] of pending) {
      pending.delete(id);
      workHere(p.job).then(p.resolve, (e) => p.reject(e instanceof Error ? e : new Error(String(e))));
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
      /** @type {Promise<unknown>} */
      const answer = new Promise((resolve, reject) => { pending.set(id, { resolve, reject, job }); });
      if (ready) send({ id, job });
      else waiting.push({ id, job });
      return answer;
    },
    idle: () => pending.size === 0,
    stop() { worker?.terminate(); worker = null; },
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

// Files go to the workers in parts: small ones first, so that the first
// files are on screen at once, then larger ones, which cost fewer runs of
// the tool. Each worker is given a few parts ahead, so that it seldom waits
// for the page (busy drawing the parts before) to hand it the next: one is
// checked while the next ones' files are read, and only those few parts'
// bytes are in its memory, however many files are opened.
const FIRST_PARTS = [4, 4, 8, 8];
const PART = 50;
const AHEAD = 4;

/**
 * @template T
 * @param {T[]} list
 * @returns {T[][]}
 */
function parts(list) {
  const out = [];
  for (let at = 0, k = 0; at < list.length; k++) {
    const size = k < FIRST_PARTS.length ? FIRST_PARTS[k] : PART;
    out.push(list.slice(at, at + size));
    at += size;
  }
  return out;
}

/**
 * A part of the files being opened: what the tool said of them once
 * `opened` settles; `answer` holds it from then on.
 * @typedef {{ files: Blob[], opened: Promise<Opened>, answer?: Opened }} Part
 */

/**
 * Has the workers read, check and list `files`, a part at a time; gives
 * the parts in the order of the files, each settling as its worker answers.
 * Until `onward` is called, each worker is given one part, so that the
 * first files are not read alongside many others, nor drawn after the page
 * has handed the workers the next ones (each file handed over costs the
 * page a moment).
 * @param {Blob[]} files
 * @returns {{ parts: Part[], onward(): void }}
 */
export function openInParts(files) {
  const all = workers();
  const split = parts(files);
  /** @type {((v: Opened) => void)[]} */
  const resolves = [];
  /** @type {((e: unknown) => void)[]} */
  const rejects = [];
  /** @type {Part[]} */
  const out = split.map((list, n) => {
    /** @type {Part} */
    const part = {
      files: list,
      opened: new Promise((resolve, reject) => { resolves[n] = resolve; rejects[n] = reject; }),
    };
    part.opened.then((v) => { part.answer = v; }, () => {});
    return part;
  });
  const busy = all.map(() => 0);
  let given = 0;
  let ahead = 1;
  const feed = () => {
    while (given < split.length) {
      const k = busy.indexOf(Math.min(...busy));
      if (busy[k] >= ahead) return;
      const n = given++;
      busy[k]++;
      all[k].ask({ op: 'open', files: split[n] }).then(
        (v) => resolves[n](/** @type {Opened} */ (v)),
        (e) => rejects[n](e),
      ).finally(() => { busy[k]--; feed(); });
    }
  };
  feed();
  Promise.allSettled(out.map((p) => p.opened)).then(letGo);
  return { parts: out, onward() { ahead = AHEAD; feed(); } };
}

// Once the files are open, idle workers are let go, and with them what
// reading the files left in their memory; they start again when needed.
function letGo() {
  if (!helpers.every((h) => h.idle())) return;
  for (const h of helpers.splice(0)) h.stop();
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
