// A digest of every byte of a file, computed where the bytes are read: two
// files with different digests differ; two with the same one are then
// compared byte for byte. Two lanes of MurmurHash3's 32-bit mixing, each
// with its own seed, give 64 bits, so that files that differ by a byte or
// two (saves of one game often do) do not meet by chance.

/**
 * @param {number} h
 * @param {number} w
 */
function mix(h, w) {
  let k = Math.imul(w, 0xcc9e2d51);
  k = (k << 15) | (k >>> 17);
  k = Math.imul(k, 0x1b873593);
  h ^= k;
  h = (h << 13) | (h >>> 19);
  return (Math.imul(h, 5) + 0xe6546b64) | 0;
}
/** @param {number} h */
function finish(h) {
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35);
  return (h ^ (h >>> 16)) >>> 0;
}

/**
 * @param {Uint8Array} bytes
 * @returns {string}
 */
export function digest(bytes) {
  let h1 = 0x9747b28c ^ bytes.length;
  let h2 = 0x2545f491 ^ bytes.length;
  const whole = bytes.length >> 2;
  const words = bytes.byteOffset % 4 === 0 ? new Uint32Array(bytes.buffer, bytes.byteOffset, whole) : null;
  for (let i = 0; i < whole; i++) {
    const w = words ? words[i] : (bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) | (bytes[4 * i + 3] << 24));
    h1 = mix(h1, w);
    h2 = mix(h2, w ^ 0x5bd1e995);
  }
  let tail = 0;
  for (let i = bytes.length - 1; i >= whole * 4; i--) tail = (tail << 8) | bytes[i];
  h1 = mix(h1, tail);
  h2 = mix(h2, tail ^ 0x5bd1e995);
  return `${bytes.length}:${finish(h1)}:${finish(h2)}`;
}
