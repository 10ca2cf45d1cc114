// What the tool says of save files, read from its --json output: the check
// of -c and the teams of -l, one object each, every name whole (tabs and line
// feeds included) as UTF-8 text, a byte that is no Shift_JIS written \xHH.
// Sources are given to these runs under names of the page's own, "s0", "s1",
// ..., and each object names its source.
import * as Said from './said.js';

/** @typedef {import('./tool.js').Runner} Runner */
/** @typedef {import('./said.js').Said} Reason */

/**
 * What -c says of a source: its verdict, the player's name as shown, and
 * the reasons as the tool gives them (each with its code).
 * @typedef {{ verdict: string, player: string, reasons: Reason[] }} Checked
 */

/**
 * A team as -l lists it: its index in the file, its three slots (unit -1:
 * empty) and its names as text.
 * @typedef {{
 *   index: number,
 *   slots: { unit: number, cell: number }[],
 *   unitNames: string[],
 *   player: string,
 *   name: string,
 * }} ListedTeam
 */

/**
 * The teams -l lists for each source.
 * @typedef {{ teams: ListedTeam[][] }} Listed
 */

/** @param {number} i */
const sourceName = (i) => `s${i}`;

/**
 * The runs' files: each source under its name.
 * @param {Uint8Array[]} sources
 */
const named = (sources) => Object.fromEntries(sources.map((bytes, i) => [sourceName(i), bytes]));

/**
 * The place of the source an object names, or -1.
 * @param {import('./said.js').Said} said
 * @param {number} count
 */
function sourceOf(said, count) {
  const path = Said.text(said, 'path');
  const i = path.startsWith('s') ? Number(path.slice(1)) : -1;
  return Number.isInteger(i) && i >= 0 && i < count && path === sourceName(i) ? i : -1;
}

/** @param {number} b */
const escaped = (b) => `\\x${b.toString(16).toUpperCase().padStart(2, '0')}`;
/** @param {string} ch */
const code = (ch) => /** @type {number} */ (ch.codePointAt(0));
/**
 * A character of the player's name as the file list shows it: a control
 * character (no Shift_JIS name holds one, only a damaged field does; the
 * byte 0x80 comes as U+0080), and a backslash, as \xHH, so that a control
 * character is seen and a backslash always begins such a mark.
 * @param {string} ch
 */
const markedCharacter = (ch) => (code(ch) < 0x20 || code(ch) === 0x7f || code(ch) === 0x80 || ch === '\\' ? escaped(code(ch)) : ch);

/**
 * The save's player name as the file list shows it: its text, each byte
 * that is no Shift_JIS written \xHH (as the tool writes it), a control
 * character and a backslash marked \xHH. Where the text alone does not tell
 * a backslash from such a byte, the field's bytes (`hex`) do: the text is
 * walked along them, a character of one byte (ASCII, 0x80, half-width kana)
 * or two.
 * Should the two part ways, control characters alone are marked.
 * @param {string} text
 * @param {unknown} hex the field's bytes, when the tool gave them
 */
function marked(text, hex) {
  const chars = Array.from(text);
  if (hex === undefined) return chars.map(markedCharacter).join('');
  const bytes = Said.hexBytes(hex);
  const loosely = () => chars.map((ch) => (ch === '\\' ? ch : markedCharacter(ch))).join('');
  if (!bytes) return loosely();
  let out = '';
  let at = 0;
  for (let i = 0; i < chars.length; i++) {
    if (at >= bytes.length) return loosely();
    const c = code(chars[i]);
    if (chars[i] === '\\' && bytes[at] !== 0x5c) {
      // \xHH for the byte HH, as the tool wrote it.
      const mark = chars.slice(i, i + 4).join('');
      if (mark !== escaped(bytes[at])) return loosely();
      out += mark;
      i += 3;
      at += 1;
      continue;
    }
    if (c <= 0x80 && bytes[at] !== c) return loosely();
    out += markedCharacter(chars[i]);
    at += c <= 0x80 || (c >= 0xff61 && c <= 0xff9f) ? 1 : 2;
  }
  return at === bytes.length ? out : loosely();
}

/** @type {Checked} */
const SAID_NOTHING = { verdict: 'unreadable', player: '', reasons: [{ code: 'said-nothing', text: 'rostrix said nothing of it' }] };

/**
 * What -c says of each source.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Checked[]}
 */
export function check(run, sources) {
  /** @type {Checked[]} */
  const out = sources.map(() => SAID_NOTHING);
  if (!sources.length) return out;
  const r = run(['--json', '-c', ...sources.map((_, i) => sourceName(i))], named(sources), { share: true });
  for (const said of Said.ofType(Said.objects(r.stdout), 'check')) {
    const i = sourceOf(said, sources.length);
    if (i < 0) continue;
    const reasons = Array.isArray(said.reasons) ? said.reasons.map(Said.object).filter((x) => x !== null) : [];
    out[i] = { verdict: Said.text(said, 'verdict') || 'unreadable', player: marked(Said.text(said, 'player'), said.player_bytes), reasons };
  }
  return out;
}

/**
 * A team from its -l object.
 * @param {import('./said.js').Said} said
 * @returns {ListedTeam}
 */
function team(said) {
  const slots = Array.isArray(said.slots) ? said.slots : [];
  const filled = [0, 1, 2].map((k) => Said.object(slots[k]));
  return {
    index: Said.number(said, 'team', -1),
    slots: filled.map((s) => (s ? { unit: Said.number(s, 'unit', -1), cell: Said.number(s, 'cell', -1) } : { unit: -1, cell: -1 })),
    unitNames: filled.map((s) => (s ? Said.text(s, 'name') : '')),
    player: Said.text(said, 'player'),
    name: Said.text(said, 'name'),
  };
}

/**
 * The teams -l lists for each source.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Listed}
 */
export function list(run, sources) {
  /** @type {ListedTeam[][]} */
  const teams = sources.map(() => []);
  if (!sources.length) return { teams };
  const r = run(['--json', '-l', ...sources.map((_, i) => sourceName(i))], named(sources), { share: true });
  for (const said of Said.ofType(Said.objects(r.stdout), 'team')) {
    const i = sourceOf(said, sources.length);
    if (i >= 0) teams[i].push(team(said));
  }
  return { teams };
}
