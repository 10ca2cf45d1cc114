// What rostrix says after --json: one JSON object a line, on standard output
// (a team of -l, a unit of -k, a file's check of -c) and on the message
// stream (each message, its code and values typed, its text last). Names come
// whole, tabs and line feeds included, so nothing here splits the tool's
// lines by their columns.

/**
 * One object the tool wrote, its fields as they came.
 * @typedef {Record<string, unknown>} Said
 */

const utf8 = new TextDecoder();

/**
 * The objects of one of a run's streams, in order. A line that is no JSON
 * object (rostrix writes none) is kept as a message without a code, its line
 * as its text, so that it is shown as it came.
 * @param {Uint8Array} bytes
 * @returns {Said[]}
 */
export function objects(bytes) {
  /** @type {Said[]} */
  const out = [];
  for (const line of utf8.decode(bytes).split('\n')) {
    if (line === '') continue;
    let value = null;
    try { value = JSON.parse(line); } catch { /* kept as text below */ }
    out.push(value !== null && typeof value === 'object' && !Array.isArray(value)
      ? /** @type {Said} */ (value) : { type: 'message', code: '', text: line });
  }
  return out;
}

/**
 * The objects of `type` among `said`.
 * @param {Said[]} said
 * @param {string} type
 */
export const ofType = (said, type) => said.filter((o) => o.type === type);

/**
 * A field as text: '' when it is missing or no string.
 * @param {Said} said
 * @param {string} key
 */
export const text = (said, key) => (typeof said[key] === 'string' ? /** @type {string} */ (said[key]) : '');

/**
 * A field as a whole number, or `otherwise` when it is missing or no number.
 * @param {Said} said
 * @param {string} key
 * @param {number} otherwise
 */
export const number = (said, key, otherwise) => (Number.isInteger(said[key]) ? /** @type {number} */ (said[key]) : otherwise);

/**
 * A field that holds an object (a slot, a skipped line's reason), or null.
 * @param {unknown} value
 * @returns {Said | null}
 */
export const object = (value) => (value !== null && typeof value === 'object' && !Array.isArray(value) ? /** @type {Said} */ (value) : null);

const HEX = '0123456789abcdefABCDEF';

/**
 * The bytes a `KEY_bytes` field gives in hex (where the text of KEY does not
 * hold the field's bytes exactly), or null when it is no such hex.
 * @param {unknown} hex
 * @returns {Uint8Array | null}
 */
export function hexBytes(hex) {
  if (typeof hex !== 'string' || hex.length % 2) return null;
  const out = new Uint8Array(hex.length / 2);
  for (let i = 0; i < out.length; i++) {
    if (!HEX.includes(hex[2 * i]) || !HEX.includes(hex[2 * i + 1])) return null;
    out[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  }
  return out;
}
