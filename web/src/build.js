// Building the new save: the scripts and commands that make it, the runs of
// the tool that make it here, and the downloads. A build of whole teams is
// one -m run; one of composed teams is one -b run; one that mixes them is a
// -b run that makes a save of the composed teams, then an -m run that puts
// the whole teams and those together in the order of the list, so that every
// whole team is copied by -m exactly as it stands in its file.
import * as Sjis from './sjis.js';
import * as Model from './model.js';
import * as Tool from './runner.js';

/** @typedef {import('./model.js').Build} Build */
/** @typedef {import('./model.js').Slot} Slot */
/** @typedef {import('./model.js').ComposedTeam} ComposedTeam */
/** @typedef {import('./listing.js').ListedTeam} ListedTeam */

/**
 * A column of a script line: bytes, or a file name, written in the
 * encoding of the system the script is for.
 * @typedef {Uint8Array | { file: string, prefix: string }} Column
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
/** @param {string | number} text */
const ascii = (text) => utf8.encode(String(text));
const DASH = ascii('-');

// A script is a list of lines, each a list of columns; a column is bytes,
// or { file } for a file name, written in the encoding of the system the
// script is for.
/**
 * A script's bytes for `system` ('windows' or 'posix'), and the file names
 * Shift_JIS cannot write.
 * @param {Column[][]} lines
 * @param {string} system
 * @returns {{ bytes: Uint8Array, unsayable: string[] }}
 */
export function encode(lines, system) {
  /** @type {Set<string>} */
  const unsayable = new Set();
  /** @type {Uint8Array[]} */
  const parts = [];
  for (const cols of lines) {
    cols.forEach((c, i) => {
      if (i) parts.push(new Uint8Array([0x09]));
      if (c instanceof Uint8Array) { parts.push(c); return; }
      const text = c.prefix + c.file;
      if (system === 'windows') {
        const r = Sjis.encode(text);
        if (r.bytes) parts.push(r.bytes);
        else { unsayable.add(c.file); parts.push(utf8.encode(text)); }
      } else parts.push(utf8.encode(text));
    });
    parts.push(new Uint8Array([0x0a]));
  }
  const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { bytes.set(p, at); at += p.length; }
  return { bytes, unsayable: [...unsayable] };
}

/**
 * A script as the page shows it: names as they are, other columns decoded.
 * @param {Column[][]} lines
 * @returns {string}
 */
export const text = (lines) => lines.map((cols) => cols.map((c) => (c instanceof Uint8Array ? Sjis.decode(c) : c.prefix + c.file)).join('\t')).join('\n');

// A team-script line beginning with "#" is a comment, so such a file is
// named through its folder.
/**
 * @param {string} name
 * @returns {Column}
 */
const fileColumn = (name) => ({ file: name, prefix: name.startsWith('#') ? './' : '' });
/** @param {{ name: Uint8Array, auto: Uint8Array | null }} t */
const teamName = (t) => (t.name.length ? t.name : t.auto && t.auto.length ? t.auto : DASH);
/** @param {Slot[]} slots */
const slotColumns = (slots) => slots.flatMap((s) => [fileColumn(Model.fileById(s.file).name), ascii(s.unit), ascii(s.cell)]);
/**
 * @param {{ player: Uint8Array, name: Uint8Array, auto: Uint8Array | null, slots: Slot[] }} t
 * @param {Uint8Array} [name]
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
  const wholeLine = (t) => [fileColumn(Model.fileById(t.file).name), ascii(t.index)];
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
  const lines = b.teams.map((t) => (t.kind === 'whole' ? wholeLine(t) : [fileColumn(mid), ascii(k++)]));
  return [{ ...vek, out: mid }, { task: '-m', options: [], script: `${base}-team-script.txt`, out: b.outName, lines, places: places(() => true), uses: mid }];
}

/** @param {Run} r */
const argv = (r) => [...r.options, '-o', r.out, r.task, r.script];

// The names a build writes: none may be the name of an open file, nor
// may two of them be the same.
/**
 * What keeps the build's names from being written, or ''.
 * @param {Build} b
 * @returns {string}
 */
export function outputProblem(b) {
  const name = b.outName;
  if (name === '' || /[/\\]/.test(name) || name === '.' || name === '..' || name.startsWith('-')) {
    return 'Give a file name, without “/” and not beginning with “-”.';
  }
  const runs = plan(b);
  const written = runs.flatMap((r) => [r.out, r.script]);
  const open = new Set(Model.open().map((f) => f.name));
  const clash = written.find((n) => open.has(n));
  if (clash) return `“${clash}” is the name of an open file: the command would overwrite it.`;
  if (new Set(written).size !== written.length) return 'Choose another name: the save and its scripts would share a name.';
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
      if (c instanceof Uint8Array) continue;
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

// Plain words beside the tool's own message when it refuses a build, with
// the limit as the tool shows it: with -V it says "add Team N" for each team
// it places, and the teams it placed, built alone and listed, hold as many
// units as it took. Its message names no number, and is the same for both
// limits at the start of a line: a build of one more team than it placed,
// each of a single unit, tells which limit was met.
/**
 * @param {Run} r
 * @param {Record<string, Uint8Array>} files
 * @param {Uint8Array} stderr
 * @returns {string}
 */
function whyRefused(r, files, stderr) {
  const said = Sjis.decode(stderr);
  if (!/Too many (Team or )?VEK data!/.test(said)) return '';
  const verbose = Tool.run(['-V', ...argv(r)], files, { share: true });
  const added = [...Sjis.decode(verbose.stderr).matchAll(/^add Team (\d+):/gm)].map((m) => Number(m[1]));
  const placed = added.length ? added[added.length - 1] : 0;
  const team = r.places[placed];
  const which = team === undefined ? 'the next team' : `team ${team}`;
  /**
   * A trial run of `lines` in place of the run's own.
   * @param {Column[][]} lines
   */
  const trial = (lines) => {
    const trialFiles = { ...files, [r.script]: encode(lines, 'posix').bytes };
    return Tool.run(argv(r), trialFiles, { read: [r.out], share: true });
  };
  const before = placed ? trial(r.lines.slice(0, placed)).files[r.out] : undefined;
  const units = before && before.length
    ? new Set(Tool.list([before]).teams[0].flatMap((t) => t.slots.map((s) => s.unit).filter((u) => u >= 0))).size : 0;
  if (/Too many Team or VEK data!/.test(said) && placed) {
    const first = r.lines[0];
    // A vek-script line with its first unit only, or a whole team.
    const single = r.task === '-b' ? [first.slice(0, 2 + 3)] : [first];
    const made = trial(Array.from({ length: placed + 1 }, () => single[0])).files[r.out];
    const teamLimit = !made || !made.length;
    if (teamLimit) return `a save holds ${placed} teams at most, as rostrix counts them (“add Team ${placed}” was its last): ${which} would be team ${placed + 1}.`;
  }
  if (!/Too many Team or VEK data!/.test(said)) {
    return `too many different units: the teams before ${which} use ${units}, and with those of ${which} they would be more than a save holds.`;
  }
  return `a save holds ${units} different units at most, as rostrix counts them: the teams before ${which} use ${units} already, `
    + `so ${which} cannot be added, even with units those teams already use.`;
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
    files[r.script] = encode(r.lines, 'posix').bytes;
    const result = Tool.run(argv(r), files, { read: [r.out], share: true });
    messages += Sjis.decode(result.stderr);
    // A run that gives up may leave an empty output behind.
    const save = result.files[r.out];
    if (result.status !== 0 || !save || !save.length) {
      const why = whyRefused(r, files, result.stderr);
      if (result.status !== 0) messages += `rostrix ended with exit status ${result.status}\n`;
      return { runs, ok: false, messages, why: why || 'rostrix made no save: see its messages.' };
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
 * The automatic name the tool gives a composed team under `option`.
 * @param {ComposedTeam} team
 * @param {string} option
 * @returns {Uint8Array}
 */
export function autoName(team, option) {
  const files = sourcesOf([slotColumns(team.slots)], {});
  files[`${OWN}/auto.txt`] = encode([vekLine(team, DASH)], 'posix').bytes;
  const r = Tool.run([option, '-o', `${OWN}/auto.sqd`, '-b', `${OWN}/auto.txt`], files, { read: [`${OWN}/auto.sqd`], share: true });
  const save = r.files[`${OWN}/auto.sqd`];
  if (!save || !save.length) return new Uint8Array(0);
  const [listed] = Tool.list([save]).teams[0];
  return listed ? listed.nameBytes : new Uint8Array(0);
}

// What the tool makes of a composed team's names: null when it keeps
// them as given, or a sentence for each name it does not keep.
/**
 * @param {Slot[]} slots
 * @param {Uint8Array} player
 * @param {Uint8Array} name
 * @returns {{ line?: string, player?: string, name?: string } | null}
 */
export function namesKept(slots, player, name) {
  const team = { player, name, auto: null, slots };
  const files = sourcesOf([slotColumns(slots)], {});
  files[`${OWN}/names.txt`] = encode([vekLine(team)], 'posix').bytes;
  const r = Tool.run(['-o', `${OWN}/names.sqd`, '-b', `${OWN}/names.txt`], files, { read: [`${OWN}/names.sqd`], share: true });
  const save = r.files[`${OWN}/names.sqd`];
  const listed = save && save.length ? Tool.list([save]).teams[0] : [];
  if (listed.length !== 1) return { line: 'rostrix would not read this team from a script: its line would be skipped.' };
  /**
   * @param {Uint8Array} a
   * @param {Uint8Array} b
   */
  const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  /** @type {{ player?: string, name?: string }} */
  const notes = {};
  /** @param {Uint8Array} bytes */
  const shown = (bytes) => (bytes.length ? `“${Sjis.decode(bytes)}”` : 'nothing');
  if (player.length && !same(listed[0].playerBytes, player)) notes.player = `rostrix would save it as ${shown(listed[0].playerBytes)}.`;
  if (name.length && !same(listed[0].nameBytes, name)) notes.name = `rostrix would save it as ${shown(listed[0].nameBytes)}.`;
  return Object.keys(notes).length ? notes : null;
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
      const k = t.regular ? t.slots.findIndex((x) => x.unit >= 0) : -1;
      if (k >= 0) return [{ file: f.id, unit: t.slots[k].unit, cell: t.slots[k].cell, name: t.unitNames[k] }];
    }
  }
  return [];
}

/** @type {{ player: number, name: number } | null} */
let sizes = null;
// How many bytes of each name the tool keeps, as a team made with long
// names shows; the page holds no size of its own.
/** @returns {{ player: number, name: number } | null} */
export function nameSizes() {
  if (sizes) return sizes;
  const slots = trySlots();
  if (!slots.length) return null;
  const long = ascii('a'.repeat(200));
  const team = { player: long, name: long, auto: null, slots };
  const files = sourcesOf([slotColumns(slots)], {});
  files[`${OWN}/sizes.txt`] = encode([vekLine(team)], 'posix').bytes;
  const r = Tool.run(['-o', `${OWN}/sizes.sqd`, '-b', `${OWN}/sizes.txt`], files, { read: [`${OWN}/sizes.sqd`], share: true });
  const save = r.files[`${OWN}/sizes.sqd`];
  const [listed] = save && save.length ? Tool.list([save]).teams[0] : [];
  if (listed && listed.regular) sizes = { player: listed.playerBytes.length, name: listed.nameBytes.length };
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
  return `No command for Windows: cmd would read the “%” in “${word}” as the start of a variable and write another file. Choose a name without “%”.`;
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

