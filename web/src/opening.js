// Reading opened files, wherever it is done (in a worker, or on the page's
// thread when no worker starts): each file is read and a digest taken of its
// bytes, and the tool checks and lists those it could read. The bytes are
// dropped once the tool has seen them.
import { digest } from './digest.js';
import * as Listing from './listing.js';

/** @typedef {import('./protocol.js').ReadFile} ReadFile */

const LARGEST = 64 * 1024 * 1024;     // a file this large is not read: no save comes near it

/**
 * Starts reading `files`; resolves to their bytes (or why not) and how long
 * it took.
 * @param {Blob[]} files
 * @returns {Promise<{ got: ({ bytes: Uint8Array } | { error: string })[], ms: number }>}
 */
export async function readAll(files) {
  const t0 = performance.now();
  const got = await Promise.all(files.map(async (f) => {
    if (f.size > LARGEST) return { error: `${f.size} bytes, too large to open here` };
    try {
      return { bytes: new Uint8Array(await f.arrayBuffer()) };
    } catch (e) {
      return { error: e instanceof Error ? e.message : String(e) };
    }
  }));
  return { got, ms: performance.now() - t0 };
}

/**
 * The answer to an 'open' job once its files are read: what reading each
 * file gave, and what the tool, run by `run`, says of those it could read.
 * @param {import('./tool.js').Runner} run
 * @param {Awaited<ReturnType<typeof readAll>>} read
 * @returns {import('./protocol.js').Opened}
 */
export function answer(run, read) {
  /** @type {Uint8Array[]} */
  const sources = [];
  /** @type {ReadFile[]} */
  const facts = read.got.map((r) => {
    if ('error' in r) return { error: r.error };
    sources.push(r.bytes);
    return { digest: digest(r.bytes), size: r.bytes.length };
  });
  const t0 = performance.now();
  const checked = Listing.check(run, sources);
  const listed = Listing.list(run, sources);
  return { checked, listed, read: facts, readMs: read.ms, toolMs: performance.now() - t0 };
}
