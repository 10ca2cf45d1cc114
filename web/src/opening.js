// Reading opened files, wherever it is done (in a worker, or on the page's
// thread when no worker starts): each file is read and a digest taken of its
// bytes, for the tool to check and list those it could read. The bytes are
// dropped once the tool has seen them.
import { digest } from './digest.js';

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
 * The bytes of the files read by readAll, to hand to the tool in their
 * order, and what reading each file gave.
 * @param {Awaited<ReturnType<typeof readAll>>} read
 * @returns {{ sources: Uint8Array[], facts: ReadFile[] }}
 */
export function sources(read) {
  /** @type {Uint8Array[]} */
  const sources = [];
  /** @type {ReadFile[]} */
  const facts = read.got.map((r) => {
    if ('error' in r) return { error: r.error };
    sources.push(r.bytes);
    return { digest: digest(r.bytes), size: r.bytes.length };
  });
  return { sources, facts };
}
