// What the tool says of save files, read from its output: the verdict of -c
// and the teams of -l, both with -u, so that names come as UTF-8 text
// (a byte that is no Shift_JIS written \xHH). Sources are given to these runs
// under names of the page's own, "s0", "s1", ..., and the output is read
// strictly: one line for each source checked, one for each team listed (-V
// says on the error stream which teams of which source it lists, where no
// name is written), each line beginning with its source's name and, for a
// team, its number, with the columns such a line has. A name holding a line
// feed makes more lines than that: the lines are then told apart by the one
// line that begins with each listed team's source and number, and a team
// whose name broke its line is shown with names the page cannot show.

/** @typedef {import('./tool.js').Runner} Runner */

/**
 * What -c says of a source; `player` is the player's name as text.
 * @typedef {{ verdict: string, player: string, reasons: string, plain: boolean }} Checked
 */

/**
 * A team as -l lists it: its index in the file, its three slots (unit -1:
 * empty) and its names as text. A team whose names hold tabs or line feeds
 * is not `regular`: its names cannot be told apart.
 * @typedef {{
 *   index: number,
 *   slots: { unit: number, cell: number }[],
 *   regular: boolean,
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

const utf8 = new TextDecoder();
/**
 * The output's lines as text, without their line feeds.
 * @param {Uint8Array} out
 */
const linesOf = (out) => {
  const lines = utf8.decode(out).split('\n');
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
};
/**
 * @param {Record<string, Uint8Array>} files
 * @param {Uint8Array[]} sources
 */
const named = (files, sources) => { sources.forEach((bytes, i) => { files[sourceName(i)] = bytes; }); return files; };

/**
 * A -c line after its source's name: the verdict, then the player and the
 * reasons; `plain` false when the player's name broke the line.
 * @param {string} rest
 * @param {boolean} plain
 * @returns {Checked}
 */
function checkedLine(rest, plain) {
  const firstTab = rest.indexOf('\t');
  const lastTab = rest.lastIndexOf('\t');
  if (firstTab < 0) return { verdict: 'unreadable', player: '', reasons: 'rostrix said nothing of it', plain: true };
  return {
    verdict: rest.slice(0, firstTab),
    player: plain && lastTab > firstTab ? rest.slice(firstTab + 1, lastTab) : `(${UNSHOWABLE})`,
    reasons: plain ? rest.slice(lastTab + 1) : '',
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
  const r = run(['-u', '-c', ...sources.map((_, i) => sourceName(i))], named({}, sources), { share: true });
  const lines = linesOf(r.stdout);
  if (lines.length === sources.length && lines.every((l, i) => l.startsWith(`${sourceName(i)}\t`))) {
    return lines.map((l, i) => checkedLine(l.slice(`${sourceName(i)}\t`.length), true));
  }
  return sources.map((bytes) => {
    const alone = linesOf(run(['-u', '-c', sourceName(0)], named({}, [bytes]), { share: true }).stdout);
    if (!alone.length || !alone[0].startsWith(`${sourceName(0)}\t`)) return checkedLine('', true);
    return checkedLine(alone[0].slice(`${sourceName(0)}\t`.length), alone.length === 1);
  });
}

// The columns of a -l line after the source's name: the team's number,
// three units and their cells, the player, the team's name and the three
// units' names.
const COLUMNS = 12;
const NUMBERS = 7;

/**
 * A team whose line could not be told from the others: its number only.
 * @param {number} index
 * @returns {ListedTeam}
 */
const unshowable = (index) => ({
  index, slots: [0, 1, 2].map(() => ({ unit: -1, cell: -1 })), regular: false,
  unitNames: ['?', '?', '?'], player: `(${UNSHOWABLE})`, name: `(${UNSHOWABLE})`,
});

/**
 * Team `index` from the lines the tool wrote for it (after the source's
 * name): one line with the columns a team has, or it is unshowable.
 * @param {number} index
 * @param {string[]} lines
 * @returns {ListedTeam}
 */
function team(index, lines) {
  const cols = lines[0].split('\t');
  if (lines.length !== 1 || cols.length !== COLUMNS || !cols.slice(0, NUMBERS).every((c) => /^-?[0-9]+$/.test(c))) return unshowable(index);
  const nums = cols.slice(0, NUMBERS).map(Number);
  return {
    index,
    slots: [0, 1, 2].map((k) => ({ unit: nums[1 + 2 * k], cell: nums[2 + 2 * k] })),
    regular: true,
    unitNames: cols.slice(NUMBERS + 2),
    player: cols[NUMBERS],
    name: cols[NUMBERS + 1],
  };
}

const VERBOSE = /^(Torvanel TEAM converter Version .*|Start task\.\.\..*|File:\[s\d+\]|Dump team \d+|Completed)$/;

/**
 * One -V -l run: the teams -l says it lists for each source (from the
 * error stream), the output's lines, and the other messages.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 */
function listRun(run, sources) {
  const r = run(['-u', '-V', '-l', ...sources.map((_, i) => sourceName(i))], named({}, sources), { share: true });
  /** @type {number[][]} */
  const expected = sources.map(() => []);
  let current = -1;
  const messages = [];
  for (const line of utf8.decode(r.stderr).split('\n')) {
    const file = /^File:\[s(\d+)\]$/.exec(line);
    const dumped = /^Dump team (\d+)$/.exec(line);
    if (file) current = Number(file[1]);
    else if (dumped && current >= 0 && current < sources.length) expected[current].push(Number(dumped[1]) - 1);
    if (!VERBOSE.test(line)) messages.push(line);
  }
  return { expected, lines: linesOf(r.stdout), messages: messages.join('\n') };
}

/**
 * The teams of each source from a run's lines, or null when they cannot be
 * told apart. Each listed team has one line that begins with its source's
 * name and its number, in the order listed; the lines up to the next such
 * line are its own, and a team with more than one (a name holding a line
 * feed) is unshowable. A line feed followed by another team's beginning
 * makes two lines begin alike: then nothing is told apart.
 * @param {number[][]} expected
 * @param {string[]} lines
 * @returns {ListedTeam[][] | null}
 */
function readTeams(expected, lines) {
  const starts = expected.flatMap((indices, i) => indices.map((index) => ({ i, index, prefix: `${sourceName(i)}\t${index}\t` })));
  const at = starts.map((s) => {
    const found = lines.flatMap((l, k) => (l.startsWith(s.prefix) ? [k] : []));
    return found.length === 1 ? found[0] : -1;
  });
  const rising = expected.every((indices) => indices.every((index, n) => !n || index > indices[n - 1]));
  const ordered = at.every((k, n) => (n ? k > at[n - 1] : k === 0));
  if (!rising || !ordered || (!starts.length && lines.length)) return null;
  /** @type {ListedTeam[][]} */
  const out = expected.map(() => []);
  starts.forEach((s, n) => {
    const own = lines.slice(at[n], n + 1 < at.length ? at[n + 1] : lines.length);
    own[0] = own[0].slice(`${sourceName(s.i)}\t`.length);
    out[s.i].push(team(s.index, own));
  });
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
