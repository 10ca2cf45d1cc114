// The page's words for what rostrix says, by its codes: a file's verdict,
// the reasons a check gives, the messages of a run and the reasons a script
// line is skipped, each made from the values the code carries. The page's own
// codes stand beside the tool's (a file the browser would not hand over).
// Every word the page shows of the tool's findings comes from these tables, so
// that a translation replaces them here. A code the page does not know, or
// one whose values are not as its table reads them, is shown in the tool's
// own words: its text, as it came.
import { object, hexBytes } from './said.js';

/** @typedef {import('./said.js').Said} Said */

// A value a table reads that is missing, or not of its type: the tool's
// text is shown instead.
class Unread extends Error {}

/**
 * The values of one object, as a table reads them.
 * @param {Said} said
 */
function values(said) {
  /**
   * @param {string} key
   * @param {string} type
   */
  const take = (key, type) => {
    const v = said[key];
    if (typeof v !== type) throw new Unread(key);
    return v;
  };
  return {
    /** @param {string} key */
    number: (key) => /** @type {number} */ (take(key, 'number')),
    /** @param {string} key */
    text: (key) => /** @type {string} */ (take(key, 'string')),
    /** @param {string} key */
    flag: (key) => /** @type {boolean} */ (take(key, 'boolean')),
    /** @param {string} key */
    has: (key) => said[key] !== undefined && said[key] !== null,
    /** @param {string} key */
    part: (key) => {
      const v = object(said[key]);
      if (!v) throw new Unread(key);
      return v;
    },
    /**
     * A text field's bytes: those of its `_bytes` partner where the tool
     * gave one (the text does not hold them exactly), its UTF-8 otherwise.
     * @param {string} key
     */
    bytes: (key) => {
      const hex = said[`${key}_bytes`];
      if (hex === undefined) return encoder.encode(/** @type {string} */ (take(key, 'string')));
      const bytes = hexBytes(hex);
      if (!bytes) throw new Unread(key);
      return bytes;
    },
  };
}
/** @typedef {ReturnType<typeof values>} Values */
/** @typedef {Record<string, (v: Values) => string>} Table */

const encoder = new TextEncoder();

/**
 * `said` in the words of `table`, or in the tool's own.
 * @param {Table} table
 * @param {Said} said
 * @returns {string}
 */
function wordsOf(table, said) {
  const text = typeof said.text === 'string' ? said.text : '';
  const code = typeof said.code === 'string' ? said.code : '';
  const words = Object.hasOwn(table, code) ? table[code] : undefined;
  if (!words) return text;
  try {
    return words(values(said));
  } catch (e) {
    if (e instanceof Unread) return text;
    throw e;
  }
}

// ------------------------------------------------------------- numbers
/** @param {number} n a size in bytes, grouped by thousands: 253,082 */
const grouped = (n) => n.toLocaleString('en-US');
/** @param {number} b a byte as the tool writes one it cannot show: \xFD */
const byteShown = (b) => `\\x${b.toString(16).toUpperCase().padStart(2, '0')}`;
/**
 * Bytes as a quoted header shows them: printable ASCII as it is, but for
 * the quote and the backslash; any other byte as \xHH.
 * @param {Uint8Array} bytes
 */
const quoted = (bytes) => Array.from(bytes, (b) => (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c ? String.fromCharCode(b) : byteShown(b))).join('');

// ------------------------------------------------------------ verdicts
/** @type {Record<string, string>} */
const VERDICTS = { ok: 'save file', damaged: 'damaged', unreadable: 'unreadable' };

/**
 * A file's verdict (ok, damaged, unreadable) as the file list shows it.
 * @param {string} code
 */
export const verdict = (code) => (Object.hasOwn(VERDICTS, code) ? VERDICTS[code] : code);

// ---------------------------------------------- what is wrong with a file
/** @type {Table} */
const REASONS = {
  size: (v) => {
    const [size, want] = [v.number('size'), v.number('want')];
    if (v.flag('more')) return `too long: more than ${grouped(size)} bytes, where a save file has ${grouped(want)}`;
    return size < want ? `cut short: ${grouped(size)} of ${grouped(want)} bytes`
      : `too long: ${grouped(size)} bytes, where a save file has ${grouped(want)}`;
  },
  header: (v) => {
    const found = v.bytes('found');
    return found.length ? `not a save file: it begins with "${quoted(found)}"` : 'not a save file: it is empty';
  },
  checksum: () => 'changed after the game saved it: its checksum does not match',
  'slot-unit': (v) => `team ${v.number('team')}, slot ${v.number('slot')} names unit ${v.number('unit')}, which the file does not have`,
  'slot-cell': (v) => `team ${v.number('team')}, slot ${v.number('slot')} stands on cell ${v.number('cell')}, off the grid`,
  // The system's own words for why the file could not be read.
  unreadable: (v) => v.text('error'),
  // The page's own: a file the browser did not hand over, one too large to
  // be a save, one rostrix said nothing of.
  'not-read': (v) => v.text('error'),
  'too-large': (v) => `${v.number('size')} bytes, too large to open here`,
  'said-nothing': () => 'rostrix said nothing of it',
};

/**
 * One reason a file is damaged or unreadable, in plain words.
 * @param {Said} reason
 */
export const reason = (reason) => wordsOf(REASONS, reason);

// --------------------------------------------- why a script line is skipped
/** @param {Values} v which name: the player's or the team's */
const nameField = (v) => {
  const field = v.text('field');
  if (field !== 'player' && field !== 'team') throw new Unread('field');
  return `the ${field} name`;
};

/** @type {Table} */
const SKIPS = {
  'source-unreadable': (v) => `${v.text('path')} could not be read`,
  'source-cut-short': (v) => `${v.text('path')} is cut short (${v.number('size')} of ${v.number('want')} bytes)`,
  'no-team-index': () => 'no team index',
  'no-such-team': (v) => `a save has no team ${v.number('team')}`,
  'no-team-name': () => 'no team name column',
  'no-unit-index': (v) => `no unit index after ${v.text('path')}`,
  'no-such-unit': (v) => `a save has no unit ${v.number('unit')}${v.flag('rest_unread') ? '; the rest of the line is not read' : ''}`,
  'no-cell': (v) => `no cell after unit ${v.number('unit')} of ${v.text('path')}`,
  'no-such-cell': (v) => `a formation has no cell ${v.number('cell')}`,
  'name-is-utf8': (v) => `${nameField(v)} is UTF-8 text, not Shift_JIS: save the script as Shift_JIS (ANSI), or run rostrix with -u`,
  'name-not-utf8': (v) => `${nameField(v)} holds the byte ${byteShown(v.number('byte'))}, which is not UTF-8`,
  'name-unwritable': (v) => `${nameField(v)} holds ${v.text('character')} (${v.text('code_point')}), which Shift_JIS cannot write`,
};

/**
 * Why a script line is skipped, in plain words.
 * @param {Said} reason
 */
export const skip = (reason) => wordsOf(SKIPS, reason);

// ------------------------------------------------------------- messages
/** @type {Record<string, string>} */
const TASKS = {
  list: 'listing teams', 'list-units': 'listing units', check: 'checking save files',
  make: 'making a save from a team-script', build: 'building a save from a vek-script',
};

/** @param {Values} v a message that names a file and a system error */
const failed = (v) => `${v.text('path')}: ${v.text('error')}`;

/** @type {Table} */
const MESSAGES = {
  // Progress (-V).
  start: (v) => {
    const task = v.has('task') ? v.text('task') : '';
    return `rostrix started: ${Object.hasOwn(TASKS, task) ? TASKS[task] : 'no task'}`;
  },
  file: (v) => `File: ${v.text('path')}`,
  completed: () => 'Completed',
  'file-failed': (v) => `${v.text('path')} could not be listed`,
  'team-listed': (v) => `Listed team ${v.number('team')}`,
  'source-failed': (v) => `${v.text('path')} could not be loaded`,
  'team-read': (v) => `Read team ${v.number('team')}: ${v.text('name')} (${v.text('player')})`,
  'team-added': (v) => `Line ${v.number('line')} added as team ${v.number('team')}: ${v.text('name')} (${v.text('player')})`,
  saving: () => 'Saving the save file',
  checksum: (v) => `Checksum: ${v.number('checksum').toString(16).padStart(8, '0')}`,
  // Scripts.
  'skipped-line': (v) => `Line ${v.number('line')} skipped: ${skip(v.part('reason'))}`,
  'too-many-units': (v) => `Line ${v.number('line')}: too many different units, as a save holds ${v.number('unit_limit')} at most. Nothing was saved.`,
  'too-many-teams-or-units': (v) => `Line ${v.number('line')}: no room for another team, as a save holds ${v.number('team_limit')} teams `
    + `and ${v.number('unit_limit')} different units at most (it held ${v.number('teams')} and ${v.number('units')}). Nothing was saved.`,
  'no-team-data': () => 'No team to save: no save was written.',
  'task-aborted': () => 'The task was given up.',
  'script-read-failed': (v) => `The script could not be read: ${v.text('error')}`,
  'script-is-utf8': () => 'The script is UTF-8 text: run rostrix with -u, or save the script as Shift_JIS (ANSI).',
  'script-looks-shift-jis': () => 'The script looks like Shift_JIS (ANSI): run rostrix without -u.',
  'cannot-reposition': () => 'A unit sharing a cell could not be moved to a free one.',
  // Files.
  'open-failed': (v) => `Could not open ${failed(v)}`,
  'read-failed': (v) => `Could not read ${failed(v)}`,
  'script-open-failed': (v) => `Could not open the script ${failed(v)}`,
  'output-open-failed': (v) => `Could not make ${failed(v)}`,
  'output-is-input': (v) => `Not written: ${v.text('path')} is one of the files this run reads.`,
  'terminal-output': () => 'A save file is not written to a terminal: name an output with -o.',
  'write-failed': (v) => `The save could not be written: ${v.text('error')}`,
  'replace-failed': (v) => `Could not replace ${failed(v)}`,
  'written-in-part': (v) => `${v.text('path')} is incomplete (${v.text('error')}); the whole new content is in ${v.text('kept')}`,
  'output-lost': (v) => `Could not finish ${failed(v)}`,
  'out-of-memory': () => 'Not enough memory.',
  // The command line.
  'illegal-argument': (v) => `Ignored: ${v.text('argument')} is no argument rostrix knows.`,
  'no-task': () => 'No task was given.',
};

/**
 * A message of a run, in plain words.
 * @param {Said} message
 */
export const message = (message) => wordsOf(MESSAGES, message);

// ------------------------------------------------- why a build is refused
/**
 * Why rostrix refuses a build, from the message that says a save's limit
 * was met: the limit, as its values give it, and `place`, the place in the
 * new save's list of the team that does not fit (undefined: the next one).
 * '' when the message says no limit was met.
 * @param {Said} said
 * @param {number | undefined} place
 */
export function refusal(said, place) {
  const which = place === undefined ? 'the next team' : `team ${place}`;
  /** @type {Table} */
  const table = {
    'too-many-units': (v) => `too many different units: the teams before ${which} use ${v.number('units')}, `
      + `and with those of ${which} they would be more than a save holds.`,
    'too-many-teams-or-units': (v) => {
      const teams = v.number('teams');
      if (teams >= v.number('team_limit')) {
        return `a save holds ${v.number('team_limit')} teams at most, as rostrix counts them (“add Team ${teams}” was its last): `
          + `${which} would be team ${teams + 1}.`;
      }
      return `a save holds ${v.number('unit_limit')} different units at most, as rostrix counts them: the teams before ${which} `
        + `use ${v.number('units')} already, so ${which} cannot be added, even with units those teams already use.`;
    },
  };
  return Object.hasOwn(table, typeof said.code === 'string' ? said.code : '') ? wordsOf(table, said) : '';
}
