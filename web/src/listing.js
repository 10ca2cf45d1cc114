// What the tool says of save files, read from its output: the verdict of -c
// and the teams of -l. Sources are given to these runs under names of the
// page's own, "s0", "s1", ..., so that each record of the output is found by
// the name that begins it: a line that begins with the next source's name
// and a tab starts that source's records. Any other line break is part of a
// field (a name holding a line feed, say).
import * as Sjis from './sjis.js';

/** @typedef {import('./tool.js').Runner} Runner */

/**
 * What -c says of a source; `player` is the player's name as bytes.
 * @typedef {{ verdict: string, player: Uint8Array, reasons: string }} Checked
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

/**
 * @param {Uint8Array} out
 * @param {number} count
 * @returns {Uint8Array[][]}
 */
function records(out, count) {
  /** @type {Uint8Array[][]} */
  const found = Array.from({ length: count }, () => []);
  let current = -1;
  let start = -1;
  /** @param {number} end */
  const close = (end) => { if (current >= 0) found[current].push(out.subarray(start, end)); };
  for (let p = 0; p <= out.length; p++) {
    if (p === out.length) { close(out.length > 0 && out[p - 1] === 0x0a ? p - 1 : p); break; }
    if (p !== 0 && out[p - 1] !== 0x0a) continue;
    if (out[p] !== 0x73) continue;                 // "s"
    let q = p + 1;
    let n = 0;
    while (q < out.length && out[q] >= 0x30 && out[q] <= 0x39) n = n * 10 + (out[q++] - 0x30);
    if (q === p + 1 || out[q] !== 0x09 || n < Math.max(current, 0) || n >= count) continue;
    close(p - 1);
    current = n;
    start = q + 1;
  }
  return found;
}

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

/**
 * One run of `option` (-c or -l) over every source, each under its page
 * name: the run, and the records of its output for each source.
 * @param {Runner} run
 * @param {string} option
 * @param {Uint8Array[]} sources
 */
function runOnSources(run, option, sources) {
  /** @type {Record<string, Uint8Array>} */
  const files = {};
  sources.forEach((bytes, i) => { files[sourceName(i)] = bytes; });
  const r = run([option, ...sources.map((_, i) => sourceName(i))], files, { share: true });
  return { r, found: records(r.stdout, sources.length) };
}

/**
 * What -c says of each source.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Checked[]}
 */
export function check(run, sources) {
  if (!sources.length) return [];
  const { found } = runOnSources(run, '-c', sources);
  return found.map((recs) => {
    if (!recs.length) return { verdict: 'unreadable', player: new Uint8Array(0), reasons: 'rostrix said nothing of it' };
    const line = recs[0];
    const firstTab = line.indexOf(0x09);
    const lastTab = line.lastIndexOf(0x09);
    return {
      verdict: ascii(line.subarray(0, firstTab)),
      player: line.subarray(firstTab + 1, lastTab),
      reasons: Sjis.decode(line.subarray(lastTab + 1)),
    };
  });
}

/**
 * A team-script line of -l, without its path.
 * @param {Uint8Array} line
 * @returns {ListedTeam}
 */
function team(line) {
  const cols = split(line, 0x09);
  const nums = cols.slice(0, 7).map((c) => Number(ascii(c)));
  const regular = cols.length === 12;
  const playerBytes = regular ? cols[7] : cols[7] || new Uint8Array(0);
  const nameBytes = regular ? cols[8] : new Uint8Array(0);
  return {
    index: nums[0],
    slots: [0, 1, 2].map((k) => ({ unit: nums[1 + 2 * k], cell: nums[2 + 2 * k] })),
    regular,
    playerBytes,
    nameBytes,
    unitNames: regular ? cols.slice(9, 12).map(Sjis.decode) : ['?', '?', '?'],
    player: Sjis.decode(playerBytes),
    name: Sjis.decode(nameBytes),
  };
}

/**
 * The teams -l lists for each source, and its messages.
 * @param {Runner} run
 * @param {Uint8Array[]} sources
 * @returns {Listed}
 */
export function list(run, sources) {
  if (!sources.length) return { teams: [], messages: '' };
  const { r, found } = runOnSources(run, '-l', sources);
  return { teams: found.map((recs) => recs.map(team)), messages: Sjis.decode(r.stderr) };
}
