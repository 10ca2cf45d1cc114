// What rostrix -c says is wrong with a file, in a player's words. The words
// are made from the tool's own reason text, so the page knows no size,
// header or checksum of its own; a reason it does not recognise is shown as
// the tool wrote it.

/**
 * One reason: the player's words and the tool's own text.
 * @typedef {{ plain: string, tool: string }} Reason
 */

/** @param {string} n a whole number as the tool writes it */
const grouped = (n) => n.replace(/\B(?=(\d{3})+(?!\d))/g, ',');

// Each form the tool writes, from the start of what is left of its line; a
// reason ends at "; " or at the end of the line (the header's quotes may
// hold "; ", so it is matched whole).
/** @type {[RegExp, (m: RegExpExecArray) => string][]} */
const FORMS = [
  [/size more than (\d+), want (\d+)/y, (m) => `too long: more than ${grouped(m[1])} bytes, where a save file has ${grouped(m[2])}`],
  [/size (\d+), want (\d+)/y, (m) => (Number(m[1]) < Number(m[2])
    ? `cut short: ${grouped(m[1])} of ${grouped(m[2])} bytes`
    : `too long: ${grouped(m[1])} bytes, where a save file has ${grouped(m[2])}`)],
  [/header "((?:[^"\\]|\\x[0-9A-F]{2})*)"/y, (m) => (m[1] === ''
    ? 'not a save file: it is empty'
    : `not a save file: it begins with "${m[1]}"`)],
  [/checksum stored 0x[0-9a-f]+, sum 0x[0-9a-f]+/y, () => 'changed after the game saved it: its checksum does not match'],
  [/team (\d+) slot (\d+): unit (\d+)/y, (m) => `team ${m[1]}, slot ${m[2]} names unit ${m[3]}, which the file does not have`],
  [/team (\d+) slot (\d+): cell (\d+)/y, (m) => `team ${m[1]}, slot ${m[2]} stands on cell ${m[3]}, off the grid`],
];

/**
 * The reasons of a -c line ("size 1000, want 253082; header \"My tea\""),
 * each in plain words with the tool's text beside.
 * @param {string} line
 * @returns {Reason[]}
 */
export function reasons(line) {
  /** @type {Reason[]} */
  const out = [];
  let at = 0;
  while (at < line.length) {
    let found = null;
    for (const [form, words] of FORMS) {
      form.lastIndex = at;
      const m = form.exec(line);
      if (m && (m.index + m[0].length === line.length || line.startsWith('; ', m.index + m[0].length))) {
        found = { plain: words(m), tool: m[0] };
        break;
      }
    }
    if (!found) {
      // Not a form the page knows: this reason, up to the next "; ", as it is.
      const end = line.indexOf('; ', at);
      const tool = line.slice(at, end < 0 ? line.length : end);
      found = { plain: tool, tool };
    }
    out.push(found);
    at += found.tool.length + 2;
  }
  return out;
}

/**
 * The reasons in a player's words, in one line.
 * @param {string} line
 */
export const plainly = (line) => reasons(line).map((r) => r.plain).join('; ');
