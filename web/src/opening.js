// Reading opened files, wherever it is done (in a worker, or on the page's
// thread when no worker starts): a part's files are read (in one read where
// the browser serves that faster), a digest is taken of each file's bytes,
// and the tool checks and lists those it could read. The bytes are dropped
// once the tool has seen them.
import { digest } from './digest.js';
import * as Listing from './listing.js';

/** @typedef {import('./protocol.js').ReadFile} ReadFile */

const LARGEST = 64 * 1024 * 1024;     // a file this large is not read: no save comes near it

/**
 * A file read: its bytes, or why the browser did not give them (a reason
 * with the page's own code, as words.js shows it).
 * @typedef {{ bytes: Uint8Array } | { reason: import('./said.js').Said }} Got
 */

/**
 * Starts reading `files`; resolves to their bytes (or why not) and how long
 * it took.
 * @param {Blob[]} files
 * @returns {Promise<{ got: Got[], ms: number }>}
 */
export async function readAll(files) {
  const t0 = performance.now();
  const got = TOGETHER && await readTogether(files) || await readEach(files);
  return { got, ms: performance.now() - t0 };
}

// A part's files are read either all in one read of a Blob made of them, or
// each alone. Which is faster depends on the browser's own way of reading
// files: on two cores, Chromium reads 1,000 saves in 1.4 s together and
// 2.4 s alone; Firefox in 2.4 s together and 0.9 s alone. Timing both ways
// while the files are read proved too noisy to choose by, so the files are
// read together in the browsers built on Chromium (they name it among their
// brands), and alone in any other.
const TOGETHER = /** @type {{ userAgentData?: { brands?: { brand: string }[] } }} */ (navigator)
  .userAgentData?.brands?.some((b) => b.brand === 'Chromium') ?? false;

/** @param {Blob} f */
const tooLarge = (f) => ({ reason: { code: 'too-large', size: f.size, text: `${f.size} bytes, too large to open here` } });

// Each file in the one read starts at a multiple of this, so that the digest
// takes its bytes a word at a time.
const ALIGN = 8;

/**
 * The files read as one. Null when that read fails (a file moved, changed or
 * cannot be read): each file is then read alone, to tell which.
 * @param {Blob[]} files
 * @returns {Promise<Got[] | null>}
 */
async function readTogether(files) {
  /** @type {BlobPart[]} */
  const parts = [];
  let size = 0;
  const at = files.map((f) => {
    if (f.size > LARGEST) return -1;
    const pad = (ALIGN - (size % ALIGN)) % ALIGN;
    if (pad) parts.push(new Uint8Array(pad));
    const here = size + pad;
    parts.push(f);
    size = here + f.size;
    return here;
  });
  let whole;
  try {
    whole = await new Blob(parts).arrayBuffer();
  } catch {
    return null;
  }
  if (whole.byteLength !== size) return null;
  return files.map((f, i) => (at[i] < 0 ? tooLarge(f) : { bytes: new Uint8Array(whole, at[i], f.size) }));
}

/**
 * Each file read alone.
 * @param {Blob[]} files
 * @returns {Promise<Got[]>}
 */
function readEach(files) {
  return Promise.all(files.map(async (f) => {
    if (f.size > LARGEST) return tooLarge(f);
    try {
      return { bytes: new Uint8Array(await f.arrayBuffer()) };
    } catch (e) {
      const error = e instanceof Error ? e.message : String(e);
      return { reason: { code: 'not-read', error, text: error } };
    }
  }));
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
    if ('reason' in r) return { reason: r.reason };
    sources.push(r.bytes);
    return { digest: digest(r.bytes), size: r.bytes.length };
  });
  const t0 = performance.now();
  const checked = Listing.check(run, sources);
  const listed = Listing.list(run, sources);
  return { checked, listed, read: facts, readMs: read.ms, toolMs: performance.now() - t0 };
}
