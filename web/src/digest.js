// A digest of every byte of a file, computed where the bytes are read: two
// files with different digests differ; two with the same one are then
// compared byte for byte.

/**
 * @param {Uint8Array} bytes
 * @returns {string}
 */
export function digest(bytes) {
  let h1 = 0x811c9dc5 ^ bytes.length;
  let h2 = 0x2545f491;
  const whole = bytes.length >> 2;
  const words = bytes.byteOffset % 4 === 0 ? new Uint32Array(bytes.buffer, bytes.byteOffset, whole) : null;
  for (let i = 0; i < whole; i++) {
    const w = words ? words[i] : (bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) | (bytes[4 * i + 3] << 24));
    h1 = Math.imul(h1 ^ w, 0x01000193);
    h2 = (h2 + (w ^ i)) | 0;
  }
  for (let i = whole * 4; i < bytes.length; i++) h1 = Math.imul(h1 ^ bytes[i], 0x01000193);
  return `${bytes.length}:${h1 >>> 0}:${h2 >>> 0}`;
}
