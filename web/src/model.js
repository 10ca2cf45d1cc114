// The model: the open files, and the new save with its history. Drawing reads
// it and never changes it; every change to the new save makes a new build
// object, and the history is the list of those objects.

/**
 * An open file: the name it was given and the name the page uses, its
 * bytes, and what the tool says of it (its verdict, the player, its teams).
 * @typedef {{
 *   id: number, given: string, name: string, size: number, bytes: Uint8Array, key: string,
 *   verdict: string, reasons: string, player: string, teams: import('./listing.js').ListedTeam[],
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
 * `step` names the change that made it, and `typed` holds the names that
 * were typed in the composer when that change took them.
 * @typedef {{ teams: NewTeam[], slots: Slot[], repair: string, auto: string, outName: string, step?: string, typed?: { player: string, name: string } }} Build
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

/**
 * Makes `next` the new save, as a step that can be undone.
 * @param {Build} next
 */
export function change(next) {
  if (next === history.now) return;
  history.past.push(history.now);
  history.now = next;
  history.future = [];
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

// A hash of every byte of a file; files with the same one are then
// compared byte for byte.
/** @param {Uint8Array} bytes */
function fingerprint(bytes) {
  let h1 = 0x811c9dc5 ^ bytes.length;
  let h2 = 0x2545f491;
  const whole = bytes.length >> 2;
  const words = bytes.byteOffset % 4 === 0 ? new Uint32Array(bytes.buffer, bytes.byteOffset, whole) : null;
  for (let i = 0; i < whole; i++) {
    const w = words ? words[i] : (bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) | (bytes[4 * i + 3] << 24));
    h1 = Math.imul(h1 ^ w, 0x01000193);
    h2 = (h2 + (w ^ i)) | 0;
  }
  for (let i = whole * 4; i < bytes.length; i++) h1 = Math.imul(h1 ^ bytes[i], 0x01000193);
  return `${bytes.length}:${h1 >>> 0}:${h2 >>> 0}`;
}

/** @type {Map<string, OpenFile[]>} fingerprint -> the open files that have it */
const byKey = new Map();
/**
 * The open file with these very bytes, if any.
 * @param {Uint8Array} bytes
 * @returns {OpenFile | undefined}
 */
export function sameBytesAs(bytes) {
  const key = fingerprint(bytes);
  return (byKey.get(key) || []).find((f) => !f.closed && f.bytes.length === bytes.length && f.bytes.every((b, i) => b === bytes[i]));
}

// The folder the page's own runs keep their files in: no open file takes
// its name, so the page's files and the player's never meet.
export const OWN = '.page';

// A name to use in scripts and in the tool's directory: control
// characters would break a script line, "/" names a folder, "-" on the
// command line is standard input, two open files may not share a name, and
// none takes the name of the page's own folder.
/**
 * @param {string} name
 * @param {Set<string>} taken
 */
function usableName(name, taken) {
  let base = Array.from(name, (ch) => (/** @type {number} */ (ch.codePointAt(0)) < 0x20 || ch === '\x7f' || ch === '/' || ch === '\\' ? '_' : ch)).join('');
  if (['', '.', '..', '-', '--'].includes(base)) base = `file${base}`;
  let candidate = base;
  for (let n = 2; taken.has(candidate) || candidate === OWN; n++) {
    const dot = base.lastIndexOf('.');
    candidate = dot > 0 ? `${base.slice(0, dot)}-${n}${base.slice(dot)}` : `${base}-${n}`;
  }
  return candidate;
}

/** @type {Set<string>} the names of the open files */
const taken = new Set();
/**
 * Opens a file: `given` is its name, `facts` what is known of it already.
 * @param {string} given
 * @param {Uint8Array} bytes
 * @param {number} size
 * @param {Partial<OpenFile>} facts
 * @returns {OpenFile}
 */
export function addFile(given, bytes, size, facts) {
  /** @type {OpenFile} */
  const file = {
    id: files.length, given, name: usableName(given, taken), size, bytes, key: bytes ? fingerprint(bytes) : '',
    verdict: 'unreadable', reasons: '', player: '', teams: [], messages: '', collapsed: false, closed: false, ...facts,
  };
  files.push(file);
  taken.add(file.name);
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
  taken.delete(file.name);
  byKey.set(file.key, (byKey.get(file.key) || []).filter((f) => f !== file));
  file.bytes = new Uint8Array(0);
}

