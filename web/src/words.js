// The page's words for what rostrix says, by its codes: a file's verdict,
// the reasons a check gives, the messages of a run and the reasons a script
// line is skipped, each made from the values the code carries. The page's own
// codes stand beside the tool's (a file the browser would not hand over).
// Every word comes from the page's catalogue (i18n.js), so it is said in the
// page's language at the moment it is drawn. A code the page does not know, or
// one whose values are not as its table reads them, is shown in the tool's
// own words: its text, as it came.
import { object, hexBytes } from './said.js';
import { t, grouped } from './i18n.js';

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
/** @param {number} b a byte as the tool writes one it cannot show: \xFD */
const byteShown = (b) => `\\x${b.toString(16).toUpperCase().padStart(2, '0')}`;
/**
 * Bytes as a quoted header shows them: printable ASCII as it is, but for
 * the quote and the backslash; any other byte as \xHH.
 * @param {Uint8Array} bytes
 */
const quoted = (bytes) => Array.from(bytes, (b) => (b >= 0x20 && b < 0x7f && b !== 0x22 && b !== 0x5c ? String.fromCharCode(b) : byteShown(b))).join('');

// ------------------------------------------------------------ verdicts
/** @type {Record<string, () => string>} */
const VERDICTS = { ok: () => t('verdict.ok'), damaged: () => t('verdict.damaged'), unreadable: () => t('verdict.unreadable') };

/**
 * A file's verdict (ok, damaged, unreadable) as the file list shows it.
 * @param {string} code
 */
export const verdict = (code) => (Object.hasOwn(VERDICTS, code) ? VERDICTS[code]() : code);

// ---------------------------------------------- what is wrong with a file
/** @type {Table} */
const REASONS = {
  size: (v) => {
    const [size, want] = [v.number('size'), v.number('want')];
    const sizes = { size: grouped(size), want: grouped(want) };
    if (v.flag('more')) return t('reason.longer', sizes);
    return t(size < want ? 'reason.short' : 'reason.long', sizes);
  },
  header: (v) => {
    const found = v.bytes('found');
    return found.length ? t('reason.begins', { found: quoted(found) }) : t('reason.empty');
  },
  checksum: () => t('reason.checksum'),
  'slot-unit': (v) => t('reason.slotUnit', { team: v.number('team'), slot: v.number('slot'), unit: v.number('unit') }),
  'slot-cell': (v) => t('reason.slotCell', { team: v.number('team'), slot: v.number('slot'), cell: v.number('cell') }),
  // The system's own words for why the file could not be read.
  unreadable: (v) => v.text('error'),
  // The page's own: a file the browser did not hand over, one too large to
  // be a save, one rostrix said nothing of.
  'not-read': (v) => v.text('error'),
  'too-large': (v) => t('reason.tooLarge', { size: v.number('size') }),
  'said-nothing': () => t('reason.saidNothing'),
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
  if (field === 'player') return t('skip.field.player');
  if (field === 'team') return t('skip.field.team');
  throw new Unread('field');
};

/** @type {Table} */
const SKIPS = {
  'source-unreadable': (v) => t('skip.sourceUnreadable', { path: v.text('path') }),
  'source-cut-short': (v) => t('skip.sourceCutShort', { path: v.text('path'), size: v.number('size'), want: v.number('want') }),
  'no-team-index': () => t('skip.noTeamIndex'),
  'no-such-team': (v) => t('skip.noSuchTeam', { team: v.number('team') }),
  'no-team-name': () => t('skip.noTeamName'),
  'no-unit-index': (v) => t('skip.noUnitIndex', { path: v.text('path') }),
  'no-such-unit': (v) => t(v.flag('rest_unread') ? 'skip.noSuchUnitRest' : 'skip.noSuchUnit', { unit: v.number('unit') }),
  'no-cell': (v) => t('skip.noCell', { unit: v.number('unit'), path: v.text('path') }),
  'no-such-cell': (v) => t('skip.noSuchCell', { cell: v.number('cell') }),
  'name-is-utf8': (v) => t('skip.nameIsUtf8', { field: nameField(v) }),
  'name-not-utf8': (v) => t('skip.nameNotUtf8', { field: nameField(v), byte: byteShown(v.number('byte')) }),
  'name-unwritable': (v) => t('skip.nameUnwritable', { field: nameField(v), character: v.text('character'), codePoint: v.text('code_point') }),
};

/**
 * Why a script line is skipped, in plain words.
 * @param {Said} reason
 */
export const skip = (reason) => wordsOf(SKIPS, reason);

// ------------------------------------------------------------- messages
/** @type {Record<string, () => string>} */
const TASKS = {
  list: () => t('task.list'), 'list-units': () => t('task.listUnits'), check: () => t('task.check'),
  make: () => t('task.make'), build: () => t('task.build'),
};

/** @param {Values} v a message that names a file and a system error */
const failed = (v) => ({ path: v.text('path'), error: v.text('error') });

/** @type {Table} */
const MESSAGES = {
  // Progress (-V).
  start: (v) => {
    const task = v.has('task') ? v.text('task') : '';
    return t('msg.start', { task: Object.hasOwn(TASKS, task) ? TASKS[task]() : t('task.none') });
  },
  file: (v) => t('msg.file', { path: v.text('path') }),
  completed: () => t('msg.completed'),
  'file-failed': (v) => t('msg.fileFailed', { path: v.text('path') }),
  'team-listed': (v) => t('msg.teamListed', { team: v.number('team') }),
  'source-failed': (v) => t('msg.sourceFailed', { path: v.text('path') }),
  'team-read': (v) => t('msg.teamRead', { team: v.number('team'), name: v.text('name'), player: v.text('player') }),
  'team-added': (v) => t('msg.teamAdded', { line: v.number('line'), team: v.number('team'), name: v.text('name'), player: v.text('player') }),
  saving: () => t('msg.saving'),
  checksum: (v) => t('msg.checksum', { checksum: v.number('checksum').toString(16).padStart(8, '0') }),
  // Scripts.
  'skipped-line': (v) => t('msg.skippedLine', { line: v.number('line'), why: skip(v.part('reason')) }),
  'too-many-units': (v) => t('msg.tooManyUnits', { line: v.number('line'), unitLimit: v.number('unit_limit') }),
  'too-many-teams-or-units': (v) => t('msg.tooManyTeamsOrUnits', {
    line: v.number('line'), teamLimit: v.number('team_limit'), unitLimit: v.number('unit_limit'), teams: v.number('teams'), units: v.number('units'),
  }),
  'no-team-data': () => t('msg.noTeamData'),
  'task-aborted': () => t('msg.taskAborted'),
  'script-read-failed': (v) => t('msg.scriptReadFailed', { error: v.text('error') }),
  'script-is-utf8': () => t('msg.scriptIsUtf8'),
  'script-looks-shift-jis': () => t('msg.scriptLooksShiftJis'),
  'cannot-reposition': () => t('msg.cannotReposition'),
  // Files.
  'open-failed': (v) => t('msg.openFailed', failed(v)),
  'read-failed': (v) => t('msg.readFailed', failed(v)),
  'script-open-failed': (v) => t('msg.scriptOpenFailed', failed(v)),
  'output-open-failed': (v) => t('msg.outputOpenFailed', failed(v)),
  'output-is-input': (v) => t('msg.outputIsInput', { path: v.text('path') }),
  'terminal-output': () => t('msg.terminalOutput'),
  'write-failed': (v) => t('msg.writeFailed', { error: v.text('error') }),
  'replace-failed': (v) => t('msg.replaceFailed', failed(v)),
  'written-in-part': (v) => t('msg.writtenInPart', { path: v.text('path'), error: v.text('error'), kept: v.text('kept') }),
  'output-lost': (v) => t('msg.outputLost', failed(v)),
  'out-of-memory': () => t('msg.outOfMemory'),
  // The command line.
  'illegal-argument': (v) => t('msg.illegalArgument', { argument: v.text('argument') }),
  'no-task': () => t('msg.noTask'),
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
  const which = place === undefined ? t('refusal.nextTeam') : t('refusal.team', { place });
  /** @type {Table} */
  const table = {
    'too-many-units': (v) => t('refusal.units', { which, units: v.number('units') }),
    'too-many-teams-or-units': (v) => {
      const teams = v.number('teams');
      if (teams >= v.number('team_limit')) return t('refusal.teams', { teamLimit: v.number('team_limit'), teams, which, next: teams + 1 });
      return t('refusal.unitLimit', { unitLimit: v.number('unit_limit'), which, units: v.number('units') });
    },
  };
  return Object.hasOwn(table, typeof said.code === 'string' ? said.code : '') ? wordsOf(table, said) : '';
}
