// Building the new save: the scripts and commands that make it, the runs of
// the tool that make it here, and the downloads. A build of whole teams is
// one -m run; one of composed teams is one -b run; one that mixes them is a
// -b run that makes a save of the composed teams, then an -m run that puts
// the whole teams and those together in the order of the list, so that every
// whole team is copied by -m exactly as it stands in its file. Every run
// has -u: its scripts are UTF-8 text, which any editor shows. The page's own
// runs add --json, so that what the tool says comes as codes and values: a
// refused build says why in its own messages.
import * as Model from './model.js';
import * as Tool from './runner.js';
import * as Said from './said.js';
import * as Words from './words.js';
import { t } from './i18n.js';
import { fileKey } from './filename.js';

/** @typedef {import('./model.js').Build} Build */
/** @typedef {import('./model.js').Slot} Slot */
/** @typedef {import('./model.js').ComposedTeam} ComposedTeam */
/** @typedef {import('./listing.js').ListedTeam} ListedTeam */

/**
 * A column of a script line: text, or a file name.
 * @typedef {string | { file: string, prefix: string }} Column
 */

/**
 * One run of the tool that makes a build: its task and options, the script
 * it reads and the lines of that script, the save it writes, and for each
 * line the team's place in the list.
 * @typedef {{ task: string, options: string[], script: string, out: string, lines: Column[][], places: number[], uses?: string }} Run
 */

/**
 * What the tool made of a build: its runs and messages; when `ok`, the
 * save, its teams and how many units it holds; when not, why (and a
 * `problem` with the file name, when that is why).
 * @typedef {{
 *   runs: Run[], ok: boolean, empty?: boolean, messages: string, why?: string, problem?: string,
 *   save?: Uint8Array, teams?: ListedTeam[], units?: number,
 * }} Made
 */
const utf8 = new TextEncoder();
/** @param {number} n */
const numeral = (n) => String(n);
const DASH = '-';

// A script is a list of lines, each a list of columns; a column is text,
// or { file } for a file name.
/**
 * A script as the page shows it.
 * @param {Column[][]} lines
 * @returns {string}
 */
export const text = (lines) => lines.map((cols) => cols.map((c) => (typeof c === 'string' ? c : c.prefix + c.file)).join('\t')).join('\n');

/**
 * A script's bytes: its text in UTF-8, each line ended by a line feed.
 * @param {Column[][]} lines
 * @returns {Uint8Array}
 */
export const encode = (lines) => utf8.encode(lines.map((cols) => `${text([cols])}\n`).join(''));

// A team-script line beginning with "#" is a comment, so such a file is
// named through its folder.
/**
 * @param {string} name
 * @returns {Column}
 */
const fileColumn = (name) => ({ file: name, prefix: name.startsWith('#') ? './' : '' });
/** @param {{ name: string, auto: string | null }} t */
const teamName = (t) => (t.name.length ? t.name : t.auto && t.auto.length ? t.auto : DASH);
/** @param {Slot[]} slots */
const slotColumns = (slots) => slots.flatMap((s) => [fileColumn(Model.fileById(s.file).name), numeral(s.unit), numeral(s.cell)]);
/**
 * @param {{ player: string, name: string, auto: string | null, slots: Slot[] }} t
 * @param {string} [name]
 * @returns {Column[]}
 */
const vekLine = (t, name = teamName(t)) => [t.player.length ? t.player : DASH, name, ...slotColumns(t.slots)];

/** @param {string} out */
const stem = (out) => out.replace(/\.sqd$/i, '');

// The runs that make build `b`: each with its task, options, script
// lines and names, and for each line the team's place in the list.
/**
 * @param {Build} b
 * @returns {Run[]}
 */
export function plan(b) {
  const whole = b.teams.some((t) => t.kind === 'whole');
  const composed = /** @type {ComposedTeam[]} */ (b.teams.filter((t) => t.kind === 'composed'));
  const base = stem(b.outName);
  /**
   * @param {{ file: number, index: number }} t
   * @returns {Column[]}
   */
  const wholeLine = (t) => [fileColumn(Model.fileById(t.file).name), numeral(t.index)];
  /** @param {(t: import('./model.js').NewTeam) => boolean} pred */
  const places = (pred) => b.teams.map((t, i) => (pred(t) ? i : -1)).filter((i) => i >= 0);
  if (!b.teams.length) return [];
  if (!composed.length) {
    return [{ task: '-m', options: [], script: `${base}-team-script.txt`, out: b.outName, lines: /** @type {import('./model.js').WholeTeam[]} */ (b.teams).map(wholeLine), places: places(() => true) }];
  }
  /** @type {Omit<Run, 'out'>} */
  const vek = { task: '-b', options: [b.repair], script: `${base}-vek-script.txt`, lines: composed.map((t) => vekLine(t)), places: places((t) => t.kind === 'composed') };
  if (!whole) return [{ ...vek, out: b.outName }];
  const mid = `${base}-composed.sqd`;
  let k = 0;
  const lines = b.teams.map((t) => (t.kind === 'whole' ? wholeLine(t) : [fileColumn(mid), numeral(k++)]));
  return [{ ...vek, out: mid }, { task: '-m', options: [], script: `${base}-team-script.txt`, out: b.outName, lines, places: places(() => true), uses: mid }];
}

/** @param {Run} r the command that makes a run, as it is shown */
const argv = (r) => ['-u', ...r.options, '-o', r.out, r.task, r.script];

/**
 * The messages of a run, one line each in the page's words.
 * @param {import('./said.js').Said[]} said
 */
const log = (said) => said.filter((o) => o.type === 'message').map((m) => `${Words.message(m)}\n`).join('');

// The names a build writes: none may name an open file, nor may two of
// them name one file, as Windows and macOS compare names (filename.js).
// A clash is told with the open file's name as the page lists it: that is
// the file the command would write over.
/**
 * What keeps the build's names from being written, or ''.
 * @param {Build} b
 * @returns {string}
 */
export function outputProblem(b) {
  const name = b.outName;
  if (name === '' || /[/\\]/.test(name) || name === '.' || name === '..' || name.startsWith('-')) {
    return t('output.badName');
  }
  const runs = plan(b);
  const written = runs.flatMap((r) => [r.out, r.script]).map(fileKey);
  const open = new Map(Model.open().map((f) => [fileKey(f.name), f.name]));
  const clash = written.find((n) => open.has(n));
  if (clash !== undefined) return t('output.openName', { name: open.get(clash) || '' });
  if (new Set(written).size !== written.length) return t('output.sameName');
  return '';
}

/**
 * The sources a run's script names, by name.
 * @param {Column[][]} lines
 * @param {Record<string, Uint8Array>} made
 * @returns {Record<string, Uint8Array>}
 */
function sourcesOf(lines, made) {
  /** @type {Record<string, Uint8Array>} */
  const files = {};
  const byName = new Map(Model.open().map((f) => [f.name, f]));
  for (const cols of lines) {
    for (const c of cols) {
      if (typeof c === 'string') continue;
      if (made[c.file]) files[c.file] = made[c.file];
      else {
        const open = byName.get(c.file);
        const bytes = open && Model.bytesOf(open.id);
        if (bytes) files[c.file] = bytes;
      }
    }
  }
  return files;
}

// Plain words beside the tool's own message when it refuses a build: the
// message that a save's limit was met names the script line it stopped at
// (each line of the page's scripts is one team of the list) and what the new
// save held then, and the limits themselves.
/**
 * @param {Run} r
 * @param {import('./said.js').Said[]} said the run's messages
 * @returns {string}
 */
function whyRefused(r, said) {
  for (const m of said) {
    const line = Said.number(m, 'line', 0);
    const why = m.type === 'message' ? Words.refusal(m, line > 0 ? r.places[line - 1] : undefined) : '';
    if (why) return why;
  }
  return '';
}

// Makes build `b` with the tool, as the shown commands would: the save,
// the tool's messages and, when it refuses, why in plain words; and the
// new save listed back (its teams, and how many units it holds).
/**
 * @param {Build} b
 * @returns {Made}
 */
export function make(b) {
  const runs = plan(b);
  if (!runs.length) return { runs, ok: false, empty: true, messages: '' };
  // Names that clash are not run: the page's copy of an open file is
  // never handed to the tool as an output.
  const problem = outputProblem(b);
  if (problem) return { runs, ok: false, messages: '', why: problem, problem };
  /** @type {Record<string, Uint8Array>} */
  const made = {};
  let messages = '';
  for (const r of runs) {
    const files = sourcesOf(r.lines, made);
    files[r.script] = encode(r.lines);
    const result = Tool.run(['--json', ...argv(r)], files, { read: [r.out], share: true });
    const said = Said.objects(result.stderr);
    messages += log(said);
    // A run that gives up may leave an empty output behind.
    const save = result.files[r.out];
    if (result.status !== 0 || !save || !save.length) {
      const why = whyRefused(r, said);
      if (result.status !== 0) messages += `${t('output.exit', { status: result.status })}\n`;
      return { runs, ok: false, messages, why: why || t('output.noSave') };
    }
    made[r.out] = save;
  }
  const save = made[runs[runs.length - 1].out];
  const listed = Tool.list([save]);
  const teams = listed.teams[0];
  const units = new Set(teams.flatMap((t) => t.slots.map((s) => s.unit).filter((u) => u >= 0))).size;
  return { runs, ok: true, save, teams, units, messages };
}

// The page's own files in a run go in a folder of its own, which no open
// file is named after.
const OWN = Model.OWN;

/**
 * One -u -b run of the page's own, named `what`, of `lines`: the tool's
 * messages and the teams of the save it made, as it lists them.
 * @param {string} what
 * @param {Column[][]} lines
 * @param {string[]} [options]
 * @returns {{ said: import('./said.js').Said[], teams: ListedTeam[] }}
 */
function trial(what, lines, options = []) {
  const files = sourcesOf(lines, {});
  files[`${OWN}/${what}.txt`] = encode(lines);
  const r = Tool.run(['--json', '-u', ...options, '-o', `${OWN}/${what}.sqd`, '-b', `${OWN}/${what}.txt`], files, { read: [`${OWN}/${what}.sqd`], share: true });
  const save = r.files[`${OWN}/${what}.sqd`];
  return { said: Said.objects(r.stderr), teams: save && save.length ? Tool.list([save]).teams[0] : [] };
}

// The automatic name is drawn at random, so the page draws it once and
// writes it into the script as the team's name: a rebuild is the same.
// It is the text the tool lists; a unit name holding bytes that are no
// Shift_JIS gives a name holding their \xHH, which the script then holds as
// text, so the shown command still makes the downloaded save.
//
// Not every name drawn stays the team's name once written in a script: one
// that begins as a unit's name begins may not (a name column of "-" is no
// name). The tool draws a dozen names in one run, the team on each line,
// and the page keeps the first that a script with it as the team's name
// gives the team back unchanged. When none does, as when the team's only
// unit has such a name, the team gets no automatic name: its line names
// none, and the page shows the name the save then gets.
const DRAWS = 12;

/**
 * The automatic name the tool gives a composed team under `option`, as a
 * script can give it; '' when it gives none that a script keeps.
 * @param {ComposedTeam} team
 * @param {string} option
 * @returns {string}
 */
export function autoName(team, option) {
  const drawn = trial('auto', Array.from({ length: DRAWS }, () => vekLine(team, DASH)), [option]).teams;
  const names = new Set(drawn.filter((t) => t.name.length).map((t) => t.name));
  for (const name of names) {
    const [kept] = trial('auto', [vekLine(team, name)]).teams;
    if (kept && kept.name === name) return name;
  }
  return '';
}

// The reasons a skipped line's message gives that name the name at fault:
// the player's or the team's.
const NAME_REASONS = new Set(['name-is-utf8', 'name-not-utf8', 'name-unwritable']);

/**
 * The reasons of the tool's skipped-line messages.
 * @param {import('./said.js').Said[]} said
 */
const skipped = (said) => said.filter((m) => m.code === 'skipped-line').map((m) => Said.object(m.reason)).filter((r) => r !== null);

// What the tool makes of a composed team's names: null when it keeps
// them as given, or a sentence for each name it does not keep, in the
// tool's words where it gives them. A name it keeps as nothing (or as the
// default player) is tried again with another first character: when that
// one is kept, the first character is why.
/**
 * @param {Slot[]} slots
 * @param {string} player
 * @param {string} name
 * @returns {{ line?: string, player?: string, name?: string } | null}
 */
export function namesKept(slots, player, name) {
  const made = trial('names', [vekLine({ player, name, auto: null, slots })]);
  if (made.teams.length !== 1) {
    /** @type {{ line: string, player?: string, name?: string }} */
    const notes = { line: t('names.lineSkipped') };
    for (const reason of skipped(made.said)) {
      const field = NAME_REASONS.has(Said.text(reason, 'code')) ? Said.text(reason, 'field') : '';
      const key = field === 'player' ? 'player' : field === 'team' ? 'name' : '';
      if (key) notes[key] = t('names.skip', { why: Words.skip(reason) });
    }
    return notes;
  }
  const [listed] = made.teams;
  /** @type {{ player?: string, name?: string }} */
  const notes = {};
  for (const [key, typed, got] of /** @type {const} */ ([['player', player, listed.player], ['name', name, listed.name]])) {
    if (!typed.length || typed === got) continue;
    const because = becauseOfFirst(slots, key, typed);
    notes[key] = got.length ? t('names.savedAs', { name: got, because }) : t('names.savedAsNothing', { because });
  }
  return Object.keys(notes).length ? notes : null;
}

/**
 * Why the tool does not keep `typed` as `key`, when its first character is
 * why: the same name with another one is kept.
 * @param {Slot[]} slots
 * @param {'player' | 'name'} key
 * @param {string} typed
 */
function becauseOfFirst(slots, key, typed) {
  const [first, ...rest] = typed;
  if (!rest.length) return '';
  const other = `${first === 'x' ? 'y' : 'x'}${rest.join('')}`;
  const names = { player: '', name: '', auto: null, slots, [key]: other };
  const [listed] = trial('names', [vekLine(names)]).teams;
  return listed && listed[key] === other ? t('names.firstCharacter', { first }) : '';
}

/**
 * A unit to try names with: the first of the composer, or of an open save.
 * @returns {Slot[]}
 */
export function trySlots() {
  if (Model.build().slots.length) return Model.build().slots;
  for (const f of Model.open()) {
    if (f.verdict !== 'ok') continue;
    for (const t of f.teams) {
      const k = t.slots.findIndex((x) => x.unit >= 0);
      if (k >= 0) return [{ file: f.id, unit: t.slots[k].unit, cell: t.slots[k].cell, name: t.unitNames[k] }];
    }
  }
  return [];
}

/**
 * How many characters a name keeps: Japanese (two bytes each in the save)
 * and Latin ones.
 * @typedef {{ japanese: number, latin: number }} Size
 */
/** @type {{ player: Size, name: Size } | null} */
let sizes = null;
// How many characters of each name the tool keeps, as two teams made with
// long names show, one Latin, one Japanese; the page holds no size of its own.
/** @returns {{ player: Size, name: Size } | null} */
export function nameSizes() {
  if (sizes) return sizes;
  const slots = trySlots();
  if (!slots.length) return null;
  /** @param {string} long */
  const line = (long) => vekLine({ player: long, name: long, auto: null, slots });
  const [latin, japanese] = trial('sizes', [line('a'.repeat(200)), line('中'.repeat(200))]).teams;
  /** @param {string} text */
  const count = (text) => [...text].length;
  if (latin && japanese) {
    sizes = {
      player: { japanese: count(japanese.player), latin: count(latin.player) },
      name: { japanese: count(japanese.name), latin: count(latin.name) },
    };
  }
  return sizes;
}

// A word of a command, quoted for the system's shell: sh takes anything
// in single quotes; cmd splits words at spaces, commas, semicolons and
// equals signs, and gives meaning to a few more characters (&, |, <, >,
// ^, parentheses), which double quotes keep as they are.
/**
 * @param {string} word
 * @param {string} system
 */
function quote(word, system) {
  if (system === 'windows') return /^[A-Za-z0-9_.:/\\+@\-\u0080-\uffff]+$/u.test(word) ? word : `"${word.replace(/"/g, '""')}"`;
  return /^[A-Za-z0-9_.,:/+=@%\-\u0080-\uffff]+$/u.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}
// cmd reads %NAME% as a variable even inside double quotes, and no quoting
// keeps it from doing so on a command line typed at its prompt: a command
// for Windows with a "%" in a name is not shown.
/**
 * Why a run's command cannot be given for `system`, or ''.
 * @param {Run} r
 * @param {string} system
 * @returns {string}
 */
export function commandProblem(r, system) {
  const word = argv(r).find((w) => w.includes('%'));
  if (system !== 'windows' || !word) return '';
  return t('commands.percent', { word });
}

/**
 * A run's command line, as the system's shell takes it.
 * @param {Run} r
 * @param {string} system
 * @returns {string}
 */
export const command = (r, system) => ['rostrix', ...argv(r)].map((w) => quote(w, system)).join(' ');

/**
 * Hands `bytes` to the browser as a download named `name`.
 * @param {Uint8Array} bytes
 * @param {string} name
 * @param {string} type
 */
export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([/** @type {Uint8Array<ArrayBuffer>} */ (bytes)], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

