// The bridge to the tool: runs rostrix's own main, compiled to WebAssembly,
// as a process runs it. Every run gets a fresh instance of the compiled
// module (its own memory, file system and standard streams), so nothing a
// run leaves behind, an exit() included, can reach the next one. The module
// is compiled once; instances are cheap.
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
 * @param {WebAssembly.Module} compiled
 * @param {Uint8Array} stdin
 * @param {ReturnType<typeof collector>} out
 * @param {ReturnType<typeof collector>} err
 */
function instance(compiled, stdin, out, err) {
  let at = 0;
  /** @type {import('./core.js').Core} */
  const core = {
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(compiled, imports);
      receive(made, compiled);
      return made.exports;
    },
    stdin: () => (at < stdin.length ? stdin[at++] : null),
    stdout: (b) => { if (b !== null) out.push(b & 0xff); },
    stderr: (b) => { if (b !== null) err.push(b & 0xff); },
    print: () => {},
    printErr: () => {},
  };
  startCore(core);
  const { callMain, FS } = core;
  if (typeof callMain !== 'function' || !FS) throw new Error('the compiled tool did not start');
  keepRenameWhole(FS);
  return { callMain, FS };
}

// rostrix writes an -o file beside it and renames it over the file. This
// in-memory rename leaves the replaced file in its name lookup, where it
// comes back once the new file is deleted; it is taken out of the lookup.
/** @param {CoreFS} FS */
function keepRenameWhole(FS) {
  const rename = FS.rename;
  FS.rename = (from, to) => {
    let replaced = null;
    try { replaced = FS.lookupPath(to).node; } catch { /* nothing by that name yet */ }
    rename(from, to);
    if (replaced && replaced !== FS.lookupPath(to).node) FS.hashRemoveNode(replaced);
  };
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
 * One run of the tool in `compiled`, in a directory holding `files` (name
 * to bytes or text).
 * @param {WebAssembly.Module} compiled
 * @param {string[]} argv
 * @param {Files} [files]
 * @param {RunOptions} [options]
 * @returns {RunResult}
 */
export function run(compiled, argv, files = {}, { stdin, read = [], share = false } = {}) {
  const input = stdin === undefined ? new Uint8Array(0) : typeof stdin === 'string' ? utf8.encode(stdin) : new Uint8Array(stdin);
  const out = collector();
  const err = collector();
  const core = instance(compiled, input, out, err);
  core.FS.mkdir('/run');
  writeTree(core.FS, '/run', files, share);
  core.FS.chdir('/run');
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
  const result = { status: status & 0xff, stdout: out.bytes(), stderr: err.bytes(), files: {} };
  if (read === '*') result.files = readTree(core.FS, '/run');
  else {
    for (const name of read) {
      if (core.FS.analyzePath(`/run/${name}`).exists) result.files[name] = core.FS.readFile(`/run/${name}`);
    }
  }
  return result;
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
