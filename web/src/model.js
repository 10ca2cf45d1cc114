// The model: the open files, and the new save with its history. Drawing reads
// it and never changes it; every change to the new save makes a new build
// object, and the history is the list of those objects.
const Model = (() => {
  const files = [];              // every file opened, closed ones too (their ids stay taken)
  const open = () => files.filter((f) => !f.closed);
  const fileById = (id) => files[id];

  // A build: { teams, slots, repair, outName }. A whole team is
  // { kind: 'whole', file, index } (the file's id and the team's index in
  // it); a composed one is { kind: 'composed', player, name, auto, slots },
  // its names as Shift_JIS bytes (empty: the default player, no name) and
  // `auto` the automatic name the tool chose for it, or null. A slot is
  // { file, unit, cell, name } with the unit's name as text, for drawing.
  // `slots` are the composer's.
  const empty = { teams: [], slots: [], repair: '-rh', auto: '', outName: 'new.sqd' };
  const history = { past: [], now: empty, future: [] };
  let savedAt = empty;           // the build last downloaded

  function change(next) {
    if (next === history.now) return;
    history.past.push(history.now);
    history.now = next;
    history.future = [];
  }
  function undo() {
    if (!history.past.length) return false;
    history.future.push(history.now);
    history.now = history.past.pop();
    return true;
  }
  function redo() {
    if (!history.future.length) return false;
    history.past.push(history.now);
    history.now = history.future.pop();
    return true;
  }
  const build = () => history.now;
  const canUndo = () => history.past.length > 0;
  const canRedo = () => history.future.length > 0;
  const downloaded = () => { savedAt = history.now; };
  const unsaved = () => history.now.teams.length > 0 && history.now !== savedAt;

  // Files the new save takes units from, by id.
  function filesInUse(b = history.now) {
    const used = new Set();
    for (const t of b.teams) {
      if (t.kind === 'whole') used.add(t.file);
      else for (const s of t.slots) used.add(s.file);
    }
    for (const s of b.slots) used.add(s.file);
    return used;
  }

  // A hash of every byte of a file; files with the same one are then
  // compared byte for byte.
  function fingerprint(bytes) {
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

  // The open file with these very bytes, if any.
  const byKey = new Map();          // fingerprint -> the open files that have it
  function sameBytesAs(bytes) {
    const key = fingerprint(bytes);
    return (byKey.get(key) || []).find((f) => !f.closed && f.bytes.length === bytes.length && f.bytes.every((b, i) => b === bytes[i]));
  }

  // A name to use in scripts and in the tool's directory: control
  // characters would break a script line, "/" names a folder, "-" on the
  // command line is standard input, and two open files may not share a name.
  function usableName(name, taken) {
    let base = Array.from(name, (ch) => (ch.codePointAt(0) < 0x20 || ch === '\x7f' || ch === '/' || ch === '\\' ? '_' : ch)).join('');
    if (['', '.', '..', '-', '--'].includes(base)) base = `file${base}`;
    let candidate = base;
    for (let n = 2; taken.has(candidate); n++) {
      const dot = base.lastIndexOf('.');
      candidate = dot > 0 ? `${base.slice(0, dot)}-${n}${base.slice(dot)}` : `${base}-${n}`;
    }
    return candidate;
  }

  const taken = new Set();         // the names of the open files
  function addFile(given, bytes, size, facts) {
    const file = {
      id: files.length, given, name: usableName(given, taken), size, bytes, key: bytes ? fingerprint(bytes) : '',
      verdict: 'unreadable', reasons: '', player: '', teams: [], messages: '', collapsed: false, closed: false, ...facts,
    };
    files.push(file);
    taken.add(file.name);
    if (!byKey.has(file.key)) byKey.set(file.key, []);
    byKey.get(file.key).push(file);
    return file;
  }

  // Closes a file. The steps of the history that use it can no longer be
  // made, so they leave the history.
  function closeFile(file) {
    const text = (b) => JSON.stringify(b, (k, v) => (v instanceof Uint8Array ? Array.from(v) : v));
    // Steps left that would change nothing are dropped too.
    const keep = (list, next) => {
      const out = [];
      for (const b of list) {
        if (filesInUse(b).has(file.id)) continue;
        if (text(b) !== text(out.length ? out[out.length - 1] : next)) out.push(b);
      }
      return out;
    };
    history.past = keep(history.past.slice().reverse(), history.now).reverse();
    history.future = keep(history.future.slice().reverse(), history.now).reverse();
    file.closed = true;
    taken.delete(file.name);
    byKey.set(file.key, byKey.get(file.key).filter((f) => f !== file));
    file.bytes = new Uint8Array(0);
  }

  return {
    files, open, fileById, addFile, closeFile, sameBytesAs, filesInUse,
    build, change, undo, redo, canUndo, canRedo, downloaded, unsaved,
  };
})();
