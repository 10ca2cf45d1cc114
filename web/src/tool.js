// The bridge to the tool: runs rostrix's own main, compiled to WebAssembly,
// as a process runs it. A run gets a fresh instance of the compiled module
// (its own memory, file system and standard streams), so nothing a run
// leaves behind, an exit() included, can reach the next one. The module is
// compiled once.
//
// Opening a thousand files makes eighty runs that only read the files they
// are given and write to the standard streams; for them a fresh instance
// (a new memory to set up, fill and collect) costs more than the run. Such
// runs may share one kept instance instead (`keeper`): main resets every
// setting at its start and frees what it took at its end, so a run that
// returns from main leaves nothing the next can see but its files, which
// are removed. A run that ends in any other way takes the instance with it.
//
// Each run works in a directory of its own, /run/N, that no run had before.
// rostrix writes an -o file beside it and renames it over the file. The
// in-memory file system of the Emscripten the page is built with leaves the
// replaced file in its table of names after such a rename: once the new file
// is removed, a look-up of that name finds the old one again, and a file
// made under that name later goes to it. A look-up is by directory and name,
// so a run in a new directory never meets what an earlier run replaced; and
// a file is given back only when its directory lists it (the directory's own
// list, which that table does not touch).
import { startCore } from './core.js';

/** @typedef {import('./core.js').CoreFS} CoreFS */
/** @typedef {Uint8Array | ArrayBuffer | string} FileData */
/** @typedef {Record<string, FileData>} Files */

/**
 * What one run gives back: the exit status as a shell shows it (main's -1
 * is 255), the bytes of both streams, and the files asked for.
 * @typedef {{ status: number, stdout: Uint8Array, stderr: Uint8Array, files: Record<string, Uint8Array> }} RunResult
 */

/**
 * How a run is made: `stdin` its standard input; `read` the files to give
 * back afterwards ('*' for every file); `share` lets the file system keep
 * the given bytes without a copy, for bytes that are only ever read.
 * @typedef {{ stdin?: Uint8Array | string, read?: string[] | '*', share?: boolean }} RunOptions
 */

/**
 * A run of the tool, wherever it is made.
 * @typedef {(argv: string[], files?: Files, options?: RunOptions) => RunResult} Runner
 */

const utf8 = new TextEncoder();

// Standard output and error are gathered byte by byte, never decoded.
function collector() {
  let buf = new Uint8Array(4096);
  let len = 0;
  return {
    /** @param {number} b */
    push(b) {
      if (len === buf.length) { const grown = new Uint8Array(buf.length * 2); grown.set(buf); buf = grown; }
      buf[len++] = b;
    },
    bytes: () => buf.slice(0, len),
  };
}

/**
 * What one run reads and writes through the instance's standard streams,
 * and whether its main returned (rather than ending in exit() or a trap).
 * @typedef {{ stdin: Uint8Array, at: number, out: ReturnType<typeof collector>, err: ReturnType<typeof collector>, returned: boolean }} Streams
 */

/**
 * An instance of the compiled tool, with /run for its runs' directories and
 * how many runs it has made.
 * @typedef {{ callMain: (argv: string[]) => number, FS: CoreFS, io: Streams, runs: number }} Instance
 */

/**
 * @param {WebAssembly.Module} compiled
 * @returns {Instance}
 */
function instance(compiled) {
  /** @type {Streams} */
  const io = { stdin: new Uint8Array(0), at: 0, out: collector(), err: collector(), returned: false };
  /** @type {import('./core.js').Core} */
  const core = {
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(compiled, imports);
      receive(made, compiled);
      return made.exports;
    },
    stdin: () => (io.at < io.stdin.length ? io.stdin[io.at++] : null),
    stdout: (b) => { if (b !== null) io.out.push(b & 0xff); },
    stderr: (b) => { if (b !== null) io.err.push(b & 0xff); },
    print: () => {},
    printErr: () => {},
  };
  startCore(core);
  const { callMain, FS } = core;
  if (typeof callMain !== 'function' || !FS) throw new Error('the compiled tool did not start');
  // callMain calls main through this property: wrapped, it tells a main
  // that returned from one that never did.
  const exposed = /** @type {{ _main?: (argc: number, argv: number) => number }} */ (/** @type {unknown} */ (core));
  const main = exposed._main;
  if (typeof main !== 'function') throw new Error('the compiled tool did not start');
  exposed._main = (argc, argv) => {
    const status = main(argc, argv);
    io.returned = true;
    return status;
  };
  FS.mkdir('/run');
  return { callMain, FS, io, runs: 0 };
}

/**
 * @param {CoreFS} FS
 * @param {string} root
 * @param {Files} files
 * @param {boolean} share
 */
function writeTree(FS, root, files, share) {
  for (const [name, data] of Object.entries(files)) {
    const parts = name.split('/').filter((p) => p !== '' && p !== '.');
    if (parts.length === 0 || parts.includes('..')) throw new Error(`unusable file name: ${name}`);
    let dir = root;
    for (const part of parts.slice(0, -1)) {
      dir += `/${part}`;
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    const bytes = typeof data === 'string' ? utf8.encode(data) : data instanceof Uint8Array ? data : new Uint8Array(data);
    // The page's own sources are only ever read, so the file system may
    // keep them without a copy.
    FS.writeFile(`${dir}/${parts[parts.length - 1]}`, bytes, { canOwn: share });
  }
}

/**
 * @param {CoreFS} FS
 * @param {string} root
 * @param {string} [prefix]
 * @param {Record<string, Uint8Array>} [into]
 * @returns {Record<string, Uint8Array>}
 */
function readTree(FS, root, prefix = '', into = {}) {
  for (const name of FS.readdir(root)) {
    if (name === '.' || name === '..') continue;
    const full = `${root}/${name}`;
    if (FS.isDir(FS.stat(full).mode)) readTree(FS, full, `${prefix}${name}/`, into);
    else into[prefix + name] = FS.readFile(full);
  }
  return into;
}

/**
 * The file `name` in `root` as the run left it, when its directory lists it
 * as a file.
 * @param {CoreFS} FS
 * @param {string} root
 * @param {string} name
 * @returns {Uint8Array | undefined}
 */
function readListed(FS, root, name) {
  const parts = name.split('/').filter((p) => p !== '' && p !== '.');
  if (parts.length === 0 || parts.includes('..')) return undefined;
  const dir = [root, ...parts.slice(0, -1)].join('/');
  const full = `${dir}/${parts[parts.length - 1]}`;
  try {
    if (!FS.readdir(dir).includes(parts[parts.length - 1]) || !FS.isFile(FS.stat(full).mode)) return undefined;
    return FS.readFile(full);
  } catch {
    // No such directory, or a name in the way that is none.
    return undefined;
  }
}

/**
 * One run of the tool in `core`, in a new directory holding `files`;
 * gives the run's result and its directory.
 * @param {Instance} core
 * @param {string[]} argv
 * @param {Files} files
 * @param {RunOptions} options
 * @returns {{ result: RunResult, dir: string }}
 */
function runIn(core, argv, files, { stdin, read = [], share = false }) {
  const { FS, io } = core;
  io.stdin = stdin === undefined ? new Uint8Array(0) : typeof stdin === 'string' ? utf8.encode(stdin) : new Uint8Array(stdin);
  io.at = 0;
  io.out = collector();
  io.err = collector();
  io.returned = false;
  const dir = `/run/${core.runs++}`;
  FS.mkdir(dir);
  writeTree(FS, dir, files, share);
  FS.chdir(dir);
  let status;
  try {
    status = core.callMain(argv.map(String));
  } catch (e) {
    // exit() inside a task (the tool's fatal conditions) ends main here.
    const exit = /** @type {{ name?: string, status?: number } | null} */ (e);
    if (exit && exit.name === 'ExitStatus' && typeof exit.status === 'number') status = exit.status;
    else throw e;
  }
  /** @type {RunResult} */
  const result = { status: status & 0xff, stdout: io.out.bytes(), stderr: io.err.bytes(), files: {} };
  if (read === '*') result.files = readTree(FS, dir);
  else {
    for (const name of read) {
      const bytes = readListed(FS, dir, name);
      if (bytes) result.files[name] = bytes;
    }
  }
  return { result, dir };
}

/**
 * One run of the tool in a fresh instance of `compiled`, in a directory
 * holding `files` (name to bytes or text).
 * @param {WebAssembly.Module} compiled
 * @param {string[]} argv
 * @param {Files} [files]
 * @param {RunOptions} [options]
 * @returns {RunResult}
 */
export function run(compiled, argv, files = {}, options = {}) {
  return runIn(instance(compiled), argv, files, options).result;
}

/**
 * Empties a directory, however deep; false when something there cannot be
 * removed.
 * @param {CoreFS} FS
 * @param {string} dir
 * @returns {boolean}
 */
function empty(FS, dir) {
  try {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const full = `${dir}/${name}`;
      if (FS.isDir(FS.stat(full).mode)) {
        if (!empty(FS, full)) return false;
        FS.rmdir(full);
      } else {
        FS.unlink(full);
      }
    }
    return true;
  } catch {
    return false;
  }
}

/**
 * Removes a run's directory and what it holds; false when it cannot be.
 * @param {CoreFS} FS
 * @param {string} dir
 */
function removed(FS, dir) {
  FS.chdir('/run');
  if (!empty(FS, dir)) return false;
  try {
    FS.rmdir(dir);
    return true;
  } catch {
    return false;
  }
}

// callMain puts each run's arguments on the instance's stack and never
// takes them back: a kept instance is let go before they could fill it
// (the stack holds megabytes; a run to open 50 files takes about 1 KiB).
const KEPT_STACK = 64 * 1024;
/**
 * At least the bytes of stack callMain takes for `argv`: each argument
 * with its NUL, in 16-byte steps, its pointer, and the program's name.
 * @param {string[]} argv
 */
const argumentBytes = (argv) => [...argv, 'this.program'].reduce((n, a) => n + 16 * Math.ceil((utf8.encode(String(a)).length + 1) / 16) + 4, 8);

/**
 * A runner for runs without standard input that share one kept instance of
 * `compiled`: after a run that returned from main, its directory is removed
 * and the instance serves the next run, in a new one; after any other end,
 * the next run gets a fresh instance. A run with standard input gets a
 * fresh instance.
 * @param {WebAssembly.Module} compiled
 * @returns {Runner}
 */
export function keeper(compiled) {
  /** @type {Instance | null} */
  let kept = null;
  let stack = 0;
  return (argv, files = {}, options = {}) => {
    if (options.stdin !== undefined) return run(compiled, argv, files, options);
    const core = kept ?? instance(compiled);
    if (!kept) stack = 0;
    kept = null;
    stack += argumentBytes(argv);
    const { result, dir } = runIn(core, argv, files, options);
    if (core.io.returned && stack < KEPT_STACK && removed(core.FS, dir)) kept = core;
    return result;
  };
}

/**
 * The compiled module from its bytes as base64 text.
 * @param {string} base64
 * @returns {WebAssembly.Module}
 */
export function compile(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new WebAssembly.Module(bytes);
}
