// Shift_JIS, the encoding of every text field of a save file. The browser
// decodes it but cannot encode it: the reverse table is made once from the
// decoder. Every two-byte code is decoded on a line of its own, so that a
// code that stands for nothing cannot shift the others. Where two codes
// decode to the same character the first one wins, except that the
// NEC-selected rows (lead bytes ED and EE) yield to the IBM rows (FA to FC)
// that hold the same characters.
const decoder = new TextDecoder('shift_jis');

/**
 * Shift_JIS bytes as text.
 * @param {Uint8Array} bytes
 * @returns {string}
 */
export const decode = (bytes) => decoder.decode(bytes);

/** @type {Map<string, number[]> | null} */
let table = null;

/** @returns {Map<string, number[]>} */
function makeTable() {
  const t = new Map();
  for (let b = 0; b < 0x80; b++) t.set(String.fromCharCode(b), [b]);
  for (let b = 0xa1; b <= 0xdf; b++) t.set(decode(new Uint8Array([b])), [b]);
  /** @type {number[]} */
  const leads = [];
  for (let b = 0x81; b <= 0x9f; b++) leads.push(b);
  for (let b = 0xe0; b <= 0xfc; b++) if (b !== 0xed && b !== 0xee) leads.push(b);
  leads.push(0xed, 0xee);
  /** @type {number[]} */
  const trails = [];
  for (let b = 0x40; b <= 0xfc; b++) if (b !== 0x7f) trails.push(b);
  const bytes = new Uint8Array(leads.length * trails.length * 3);
  let n = 0;
  for (const lead of leads) {
    for (const trail of trails) { bytes[n++] = lead; bytes[n++] = trail; bytes[n++] = 0x0a; }
  }
  const texts = decode(bytes).split('\n');
  let i = 0;
  for (const lead of leads) {
    for (const trail of trails) {
      const text = texts[i++];
      if (text.length === 1 && text !== '\ufffd' && !t.has(text)) t.set(text, [lead, trail]);
    }
  }
  return t;
}

/**
 * The Shift_JIS bytes of `text`, or { bad } with the first character that
 * Shift_JIS cannot hold.
 * @param {string} text
 * @returns {{ bytes: Uint8Array, bad?: undefined } | { bad: string, bytes?: undefined }}
 */
export function encode(text) {
  if (!table) table = makeTable();
  /** @type {number[]} */
  const out = [];
  for (const ch of text) {
    const bytes = table.get(ch);
    if (!bytes) return { bad: ch };
    out.push(...bytes);
  }
  return { bytes: new Uint8Array(out) };
}
