// The compiled tool's entry point. Emscripten's JavaScript for rostrix runs
// as a script of its own before the page's (and before the worker's, in the
// worker's text) and leaves one function behind; this module is the only
// place that reaches for it.

/**
 * What the page uses of Emscripten's in-memory file system: its documented
 * calls only.
 * @typedef {{
 *   mkdir(path: string): void,
 *   chdir(path: string): void,
 *   writeFile(path: string, data: Uint8Array, options?: { canOwn?: boolean }): void,
 *   readFile(path: string): Uint8Array,
 *   readdir(path: string): string[],
 *   stat(path: string): { mode: number },
 *   isDir(mode: number): boolean,
 *   isFile(mode: number): boolean,
 *   analyzePath(path: string): { exists: boolean },
 *   unlink(path: string): void,
 *   rmdir(path: string): void,
 * }} CoreFS
 */

/**
 * One instance of the compiled tool: its settings going in, and main and its
 * file system once it has started.
 * @typedef {{
 *   noInitialRun: boolean,
 *   instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void): WebAssembly.Exports,
 *   stdin(): number | null,
 *   stdout(byte: number | null): void,
 *   stderr(byte: number | null): void,
 *   print(): void,
 *   printErr(): void,
 *   callMain?: (argv: string[]) => number,
 *   FS?: CoreFS,
 * }} Core
 */

/**
 * Starts an instance of the compiled tool: fills in `core` with callMain and FS.
 * @param {Core} core
 * @returns {void}
 */
export function startCore(core) {
  const start = /** @type {{ createRostrixCore?: (core: Core) => unknown }} */ (globalThis).createRostrixCore;
  if (typeof start !== 'function') throw new Error('the compiled tool is missing from the page');
  start(core);
}
