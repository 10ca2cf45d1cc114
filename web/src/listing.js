// What the tool says of save files, read from its output: the verdict of -c
// and the teams of -l. Sources are given to these runs under names of the
// page's own, "s0", "s1", ..., and the output is read strictly: one line for
// each source checked, one for each team listed (-V says on the error
// stream which teams of which source it lists, where no name is written),
// each line beginning with its source's name and, for a team, its number,
// with the columns such a line has. A name holding a line feed makes more
// lines than that: each source is then read again on its own, and one whose
// lines still do not add up is shown with names the page cannot show.
import * as Sjis from './sjis.js';

/** @typedef {import('./tool.js').Runner} Runner */

/**
 * What -c says of a source; `player` is the player's name as bytes.
 * @typedef {{ verdict: string, player: Uint8Array, reasons: string, plain: boolean }} Checked
 */

/**
 * A team as -l lists it: its index in the file, its three slots (unit -1:
 * empty) and its names. A team whose names hold tab bytes is not `regular`:
 * its names cannot be told apart.
 * @typedef {{
 *   index: number,
 *   slots: { unit: number, cell: number }[],
 *   regular: boolean,
 *   playerBytes: Uint8Array,
 *   nameBytes: Uint8Array,
 *   unitNames: string[],
 *   player: string,
 *   name: string,
 * }} ListedTeam
 */

/**
 * The teams -l lists for each source, and its messages.
 * @typedef {{ teams: ListedTeam[][], messages: string }} Listed
 */

/** @param {number} i */
const sourceName = (i) => `s${i}`;
/** The words shown for names that a line of the tool's output cannot carry. */
export const UNSHOWABLE = 'names the page cannot show';

/**
 * @param {Uint8Array} bytes
 * @param {number} sep
 */
function split(bytes, sep) {
  const parts = [];
  let start = 0;
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === sep) { parts.push(bytes.subarray(start, i)); start = i + 1; }
  parts.push(bytes.subarray(start));
  return parts;
}
/** @param {Uint8Array} bytes */
const ascii = (bytes) => String.fromCharCode(...bytes);
/** @param {Uint8Array} out the output's lines, without their line feeds */
const linesOf = (out) => {
  const parts = split(out, 0x0a);
  if (parts.length && !parts[parts.length - 1].length) parts.pop();
  return parts;
};
/**
 * Whether `line` begins with the text `start`.
 * @param {Uint8Array} line
 * @param {string} start
 */
const begins = (line, start) => line.length >= start.length && Array.from(start).every((ch, i) => line[i] === ch.charCodeAt(0));
/**
 * @param {Record<string, Uint8Array>} files
 * @param {Uint8Array[]} sources
 */
const named = (files, sources) => { sources.forEach((bytes, i) => { files[sourceName(i)] = bytes; }); return files; };

/**
 * A -c line after its source's name: the verdict, then the player and the
 * reasons; `plain` false when the player's name broke the line.
 * @param {Uint8Array} rest
 * @param {boolean} plain
 * @returns {Checked}
 */
function checkedLine(rest, plain) {
  const firstTab = rest.indexOf(0x09);
  const lastTab = rest.lastIndexOf(0x09);
  if (firstTab < 0) return { verdict: 'unreadable', player: new Uint8Array(0), reasons: 'rostrix said nothing of it', plain: true };
  return {
    verdict: ascii(rest.subarray(0, firstTab)),
    player: plain && lastTab > firstTab ? rest.subarray(firstTab + 1, lastTab) : new TextEncoder().encode(`(${UNSHOWABLE})`),
    reasons: plain ? Sjis.decode(rest.subarray(lastTab + 1)) : '',
    plain,
  };
}

/**
 * What -c says of each source.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Checked[]}
 */
export function check(run, sources) {
  if (!sources.length) return [];
  const r = run(['-c', ...sources.map((_, i) => sourceName(i))], named({}, sources), { share: true });
  const lines = linesOf(r.stdout);
  if (lines.length === sources.length && lines.every((l, i) => begins(l, `${sourceName(i)}\t`))) {
    return lines.map((l, i) => checkedLine(l.subarray(`${sourceName(i)}\t`.length), true));
  }
  return sources.map((bytes) => {
    const alone = linesOf(run(['-c', sourceName(0)], named({}, [bytes]), { share: true }).stdout);
    if (!alone.length || !begins(alone[0], `${sourceName(0)}\t`)) return checkedLine(new Uint8Array(0), true);
    return checkedLine(alone[0].subarray(`${sourceName(0)}\t`.length), alone.length === 1);
  });
}

// The columns of a -l line after the source's name: the team's number,
// three units and their cells, the player, the team's name and the three
// units' names.
const COLUMNS = 12;
const NUMBERS = 7;

/**
 * A team-script line of -l, without its source's name; its names are
 * shown only when the line has the columns it should.
 * @param {Uint8Array} line
 * @returns {ListedTeam}
 */
function team(line) {
  const cols = split(line, 0x09);
  const numeric = cols.length >= NUMBERS && cols.slice(0, NUMBERS).every((c) => /^-?[0-9]+$/.test(ascii(c)));
  const nums = cols.slice(0, NUMBERS).map((c) => (numeric ? Number(ascii(c)) : NaN));
  const regular = cols.length === COLUMNS;
  const playerBytes = regular ? cols[NUMBERS] : new Uint8Array(0);
  const nameBytes = regular ? cols[NUMBERS + 1] : new Uint8Array(0);
  return {
    index: nums[0],
    slots: [0, 1, 2].map((k) => ({ unit: nums[1 + 2 * k], cell: nums[2 + 2 * k] })),
    regular,
    playerBytes,
    nameBytes,
    unitNames: regular ? cols.slice(NUMBERS + 2).map(Sjis.decode) : ['?', '?', '?'],
    player: regular ? Sjis.decode(playerBytes) : `(${UNSHOWABLE})`,
    name: regular ? Sjis.decode(nameBytes) : `(${UNSHOWABLE})`,
  };
}

/**
 * A team whose line could not be told from the others: its number only.
 * @param {number} index
 * @returns {ListedTeam}
 */
const unshowable = (index) => ({
  index, slots: [0, 1, 2].map(() => ({ unit: -1, cell: -1 })), regular: false,
  playerBytes: new Uint8Array(0), nameBytes: new Uint8Array(0), unitNames: ['?', '?', '?'],
  player: `(${UNSHOWABLE})`, name: `(${UNSHOWABLE})`,
});

const VERBOSE = /^(Torvanel TEAM converter Version .*|Start task\.\.\..*|File:\[s\d+\]|Dump team \d+|Completed)$/;

/**
 * One -V -l run: the teams -l says it lists for each source (from the
 * error stream), the output's lines, and the other messages.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 */
function listRun(run, sources) {
  const r = run(['-V', '-l', ...sources.map((_, i) => sourceName(i))], named({}, sources), { share: true });
  /** @type {number[][]} */
  const expected = sources.map(() => []);
  let current = -1;
  const messages = [];
  for (const line of Sjis.decode(r.stderr).split('\n')) {
    const file = /^File:\[s(\d+)\]$/.exec(line);
    const dumped = /^Dump team (\d+)$/.exec(line);
    if (file) current = Number(file[1]);
    else if (dumped && current >= 0 && current < sources.length) expected[current].push(Number(dumped[1]) - 1);
    if (!VERBOSE.test(line)) messages.push(line);
  }
  return { expected, lines: linesOf(r.stdout), messages: messages.join('\n') };
}

/**
 * The teams of each source from a run's lines, or null when the lines are
 * not one for each listed team, in order.
 * @param {number[][]} expected
 * @param {Uint8Array[]} lines
 * @returns {ListedTeam[][] | null}
 */
function readTeams(expected, lines) {
  if (lines.length !== expected.reduce((n, e) => n + e.length, 0)) return null;
  let k = 0;
  /** @type {ListedTeam[][]} */
  const out = [];
  for (let i = 0; i < expected.length; i++) {
    /** @type {ListedTeam[]} */
    const teams = [];
    for (const index of expected[i]) {
      const line = lines[k++];
      const start = `${sourceName(i)}\t${index}\t`;
      if (!begins(line, start)) return null;
      const t = team(line.subarray(`${sourceName(i)}\t`.length));
      const prev = teams.length ? teams[teams.length - 1].index : -1;
      teams.push(t.index === index && t.index > prev ? t : unshowable(index));
    }
    out.push(teams);
  }
  return out;
}

/**
 * The teams -l lists for each source, and its messages.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Listed}
 */
export function list(run, sources) {
  if (!sources.length) return { teams: [], messages: '' };
  const all = listRun(run, sources);
  const teams = readTeams(all.expected, all.lines);
  if (teams) return { teams, messages: all.messages };
  return {
    teams: sources.map((bytes) => {
      const alone = listRun(run, [bytes]);
      const read = readTeams(alone.expected, alone.lines);
      return read ? read[0] : alone.expected[0].map(unshowable);
    }),
    messages: all.messages,
  };
}
