// The model: the open files, and the new save with its history. Drawing reads
// it and never changes it; every change to the new save makes a new build
// object, and the history is the list of those objects.

import { digest } from './digest.js';
import { fileKey } from './filename.js';
import { t } from './i18n.js';

/**
 * An open file: the name it was given and the name the page uses, the
 * browser's File it was opened from (its bytes are read again when a build
 * needs them), its size and date and the digest of its bytes when it was
 * opened, and what the tool says of it (its verdict, the reasons for it, the
 * player, its teams).
 * @typedef {{
 *   id: number, given: string, name: string, blob: Blob | null, size: number, modified: number, key: string,
 *   verdict: string, reasons: import('./said.js').Said[], player: string, teams: import('./listing.js').ListedTeam[],
 *   messages: string, collapsed: boolean, closed: boolean,
 * }} OpenFile
 */

/**
 * A unit on the composer's grid: the file's id, the unit's number in it,
 * its cell, and its name as text, for drawing.
 * @typedef {{ file: number, unit: number, cell: number, name: string }} Slot
 */

/**
 * A whole team of an open file: the file's id and the team's index in it.
 * @typedef {{ kind: 'whole', file: number, index: number }} WholeTeam
 */

/**
 * A composed team, its names as typed (empty: the default player, no name)
 * and `auto` the automatic name the tool chose for it, or null.
 * @typedef {{ kind: 'composed', player: string, name: string, auto: string | null, slots: Slot[] }} ComposedTeam
 */

/** @typedef {WholeTeam | ComposedTeam} NewTeam */

/**
 * A build of the new save: its teams, the composer's slots, the option
 * that moves units apart, the automatic-name option and the file name;
 * `step` names the change that made it (a message and its values, said in
 * the page's language when Undo or Redo names it), and `typed` holds the names that
 * were typed in the composer when that change took them.
 * @typedef {{ teams: NewTeam[], slots: Slot[], repair: string, auto: string, outName: string, step?: Step, typed?: { player: string, name: string } }} Build
 */

/**
 * Every file opened, closed ones too (their ids stay taken).
 * @type {OpenFile[]}
 */
export const files = [];
/** @returns {OpenFile[]} the files open now */
export const open = () => files.filter((f) => !f.closed);
/**
 * @param {number} id
 * @returns {OpenFile}
 */
export const fileById = (id) => files[id];

/** @type {Build} */
const empty = { teams: [], slots: [], repair: '-rh', auto: '', outName: 'new.sqd' };
/** @type {{ past: Build[], now: Build, future: Build[] }} */
const history = { past: [], now: empty, future: [] };
let savedAt = empty;           // the build last downloaded

/** @typedef {{ key: string, values?: Record<string, string | number> }} Step */

/**
 * Makes `next` the new save, as a step that can be undone.
 * @param {Build} next
 */
export function change(next) {
  if (next === history.now) return;
  history.past.push(history.now);
  history.now = next;
  history.future = [];
  release();
}
/** @returns {boolean} whether there was a step to undo */
export function undo() {
  if (!history.past.length) return false;
  history.future.push(history.now);
  history.now = /** @type {Build} */ (history.past.pop());
  return true;
}
/** @returns {boolean} whether there was a step to redo */
export function redo() {
  if (!history.future.length) return false;
  history.past.push(history.now);
  history.now = /** @type {Build} */ (history.future.pop());
  return true;
}
/** @returns {Build} the new save as it stands */
export const build = () => history.now;
/** @returns {boolean} */
export const canUndo = () => history.past.length > 0;
/** @returns {boolean} */
export const canRedo = () => history.future.length > 0;
/** Notes that the new save as it stands was downloaded. */
export const downloaded = () => { savedAt = history.now; };
/** @returns {boolean} whether the new save has teams not downloaded yet */
export const unsaved = () => history.now.teams.length > 0 && history.now !== savedAt;

/**
 * Files the new save takes units from, by id.
 * @param {Build} [b]
 * @returns {Set<number>}
 */
export function filesInUse(b = history.now) {
  /** @type {Set<number>} */
  const used = new Set();
  for (const t of b.teams) {
    if (t.kind === 'whole') used.add(t.file);
    else for (const s of t.slots) used.add(s.file);
  }
  for (const s of b.slots) used.add(s.file);
  return used;
}

/** @type {Map<string, OpenFile[]>} digest -> the open files that have it */
const byKey = new Map();

/**
 * The bytes of `file` read again, or why they cannot be used: a file that
 * is not as it was when opened (its size, its date or its bytes differ, or
 * it can no longer be read) is not used.
 * @param {OpenFile} file
 * @returns {Promise<{ bytes: Uint8Array } | { why: string }>}
 */
async function readAgain(file) {
  const changed = { why: t('file.changed', { name: file.name }) };
  if (!file.blob) return changed;
  const blob = file.blob;
  let bytes;
  try {
    bytes = new Uint8Array(await blob.arrayBuffer());
  } catch {
    // The browser refuses to read a file changed or removed since it was
    // chosen.
    return changed;
  }
  const date = blob instanceof File ? blob.lastModified : file.modified;
  if (bytes.length !== file.size || date !== file.modified || digest(bytes) !== file.key) return changed;
  return { bytes };
}

/**
 * The open file with the same bytes as `blob`, whose digest is `key`, if
 * any. Files with the same digest are read again and compared byte for
 * byte; an open file that changed since it was opened is the same as none.
 * @param {Blob} blob
 * @param {string} key
 * @returns {Promise<OpenFile | undefined>}
 */
export async function sameAs(blob, key) {
  const candidates = (byKey.get(key) || []).filter((f) => !f.closed);
  if (!candidates.length) return undefined;
  let mine;
  try { mine = new Uint8Array(await blob.arrayBuffer()); } catch { return undefined; }
  for (const f of candidates) {
    const theirs = held.get(f.id) || await readAgain(f).then((r) => ('bytes' in r ? r.bytes : null));
    if (!f.closed && theirs && theirs.length === mine.length && theirs.every((b, i) => b === mine[i])) return f;
  }
  return undefined;
}
/**
 * Whether any open file has the digest `key`: only then can a file just
 * read be one already open.
 * @param {string} key
 */
export const mayBeOpen = (key) => (byKey.get(key) || []).some((f) => !f.closed);

// The bytes of the files the new save uses (in any step of its history, so
// that Undo and Redo need no reading) and of the file the composer tries
// names with. Each is read when the new save first uses the file, and
// dropped once nothing refers to it.
/** @type {Map<number, Uint8Array>} file id -> bytes */
const held = new Map();
/** @type {Map<number, Promise<string>>} */
const reading = new Map();
/** @type {Set<number>} */
const kept = new Set();

/**
 * The bytes of open file `id`, when they are held.
 * @param {number} id
 * @returns {Uint8Array | undefined}
 */
export const bytesOf = (id) => held.get(id);

/**
 * Holds the bytes of `file`, read again and checked; resolves to '' once
 * they are held, or to why they cannot be used, in plain words.
 * @param {OpenFile} file
 * @returns {Promise<string>}
 */
export function hold(file) {
  if (held.has(file.id)) return Promise.resolve('');
  if (file.closed) return Promise.resolve(t('file.isClosed', { name: file.name }));
  let pending = reading.get(file.id);
  if (!pending) {
    pending = readAgain(file).then((r) => {
      reading.delete(file.id);
      if ('why' in r) return r.why;
      if (file.closed) return t('file.isClosed', { name: file.name });
      held.set(file.id, r.bytes);
      return '';
    });
    reading.set(file.id, pending);
  }
  return pending;
}

/**
 * Keeps the bytes of the files `ids` held besides those the new save uses
 * (the file the composer tries names with).
 * @param {number[]} ids
 */
export function keep(ids) {
  kept.clear();
  for (const id of ids) kept.add(id);
  release();
}

/** Drops the bytes no step of the history, and nothing kept, refers to. */
export function release() {
  const used = new Set(kept);
  for (const b of [...history.past, history.now, ...history.future]) for (const id of filesInUse(b)) used.add(id);
  for (const id of held.keys()) if (!used.has(id) || files[id].closed) held.delete(id);
}

// The folder the page's own runs keep their files in: no open file takes
// its name, so the page's files and the player's never meet.
export const OWN = '.page';

// A name to use in scripts and in the tool's directory: control
// characters would break a script line, "/" names a folder, "-" on the
// command line is standard input, two open files may not share a name (nor
// names that Windows or macOS take for one file: the player's copies of
// both could not lie in one folder), and none takes the name of the page's
// own folder.
/**
 * @param {string} name
 * @param {Set<string>} taken the names in use, as fileKey gives them
 */
function usableName(name, taken) {
  let base = Array.from(name, (ch) => (/** @type {number} */ (ch.codePointAt(0)) < 0x20 || ch === '\x7f' || ch === '/' || ch === '\\' ? '_' : ch)).join('');
  if (['', '.', '..', '-', '--'].includes(base)) base = `file${base}`;
  let candidate = base;
  for (let n = 2; taken.has(fileKey(candidate)) || candidate === OWN; n++) {
    const dot = base.lastIndexOf('.');
    candidate = dot > 0 ? `${base.slice(0, dot)}-${n}${base.slice(dot)}` : `${base}-${n}`;
  }
  return candidate;
}

/** @type {Set<string>} the names of the open files, as fileKey gives them */
const taken = new Set();
/**
 * Opens a file: `given` is its name, `blob` the browser's File (null when
 * it could not be read), `key` the digest of its bytes, and `facts` what is
 * known of it already.
 * @param {string} given
 * @param {Blob | null} blob
 * @param {string} key
 * @param {Partial<OpenFile>} facts
 * @returns {OpenFile}
 */
export function addFile(given, blob, key, facts) {
  /** @type {OpenFile} */
  const file = {
    id: files.length, given, name: usableName(given, taken), blob, size: blob ? blob.size : 0,
    modified: blob instanceof File ? blob.lastModified : 0, key,
    verdict: 'unreadable', reasons: [], player: '', teams: [], messages: '', collapsed: false, closed: false, ...facts,
  };
  files.push(file);
  taken.add(fileKey(file.name));
  if (!byKey.has(file.key)) byKey.set(file.key, []);
  byKey.get(file.key)?.push(file);
  return file;
}

// Closes a file. The steps of the history that use it can no longer be
// made, so they leave the history.
/** @param {OpenFile} file */
export function closeFile(file) {
  /** @param {Build} b */
  const text = (b) => JSON.stringify(b, (k, v) => (k === 'step' || k === 'typed' ? undefined : v instanceof Uint8Array ? Array.from(v) : v));
  // Steps left that would change nothing are dropped too (whatever they
  // were called).
  /**
   * @param {Build[]} list
   * @param {Build} next
   */
  const keep = (list, next) => {
    /** @type {Build[]} */
    const out = [];
    for (const b of list) {
      if (filesInUse(b).has(file.id)) continue;
      if (text(b) !== text(out.length ? out[out.length - 1] : next)) out.push(b);
    }
    return out;
  };
  history.past = keep(history.past.slice().reverse(), history.now).reverse();
  history.future = keep(history.future.slice().reverse(), history.now).reverse();
  file.closed = true;
  taken.delete(fileKey(file.name));
  byKey.set(file.key, (byKey.get(file.key) || []).filter((f) => f !== file));
  file.blob = null;
  release();
}

