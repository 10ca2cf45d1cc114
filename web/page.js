// The page: gathers save files and choices, runs the command-line tool's own
// main (compiled to WebAssembly) on an in-memory file system, and shows what
// comes back. It never reads or writes a save file's teams itself; it only
// looks at a file's framing (size, header, checksum, player name) to say why
// a file may not be a save.
'use strict';

(() => {
  // ---------------------------------------------------------------- layout
  // The few places of a save file that the page looks at itself.
  const SAVE_SIZE = 253082;
  const READ_SIZE = 262144;        // the tool never reads more of a file
  const HEADER = '0.0.12';
  const PLAYER_OFFSET = 237062;
  const PLAYER_SIZE = 28;
  const CHECKSUM_OFFSET = 253078;
  const TEAM_LIMIT = 16;
  const UNIT_LIMIT = 32;
  const TEAM_NAME_SIZE = 25;
  const TEAM_PLAYER_SIZE = 39;

  const $ = (id) => document.getElementById(id);
  const utf8 = new TextEncoder();
  const sjisDecoder = new TextDecoder('shift_jis');
  const decode = (bytes) => sjisDecoder.decode(bytes);

  // ------------------------------------------------------ Shift_JIS encoder
  // The browser decodes Shift_JIS but cannot encode it: the reverse table is
  // made once from the decoder. Every two-byte code is decoded on a line of
  // its own, so that a code that stands for nothing cannot shift the others.
  // Where two codes decode to the same character the first one wins, except
  // that the NEC-selected rows (lead bytes ED and EE) yield to the IBM rows
  // (FA to FC) that hold the same characters.
  const sjisTable = (() => {
    const table = new Map();
    for (let b = 0; b < 0x80; b++) table.set(String.fromCharCode(b), [b]);
    for (let b = 0xa1; b <= 0xdf; b++) table.set(decode(new Uint8Array([b])), [b]);
    const leads = [];
    for (let b = 0x81; b <= 0x9f; b++) leads.push(b);
    for (let b = 0xe0; b <= 0xfc; b++) if (b !== 0xed && b !== 0xee) leads.push(b);
    leads.push(0xed, 0xee);
    const trails = [];
    for (let t = 0x40; t <= 0xfc; t++) if (t !== 0x7f) trails.push(t);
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
        if (text.length === 1 && text !== '\ufffd' && !table.has(text)) table.set(text, [lead, trail]);
      }
    }
    return table;
  })();

  // A name typed on the page as Shift_JIS bytes, or the reason it is refused.
  function encodeName(text, size, what) {
    const out = [];
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code < 0x20 || code === 0x7f) return { error: `${what}: control characters cannot be saved.` };
      const bytes = sjisTable.get(ch);
      if (!bytes) return { error: `${what}: “${ch}” cannot be written in Shift_JIS, which save files use.` };
      out.push(...bytes);
    }
    if (out.length > size) {
      return { error: `${what}: ${out.length} bytes in Shift_JIS, but the field holds ${size}.` };
    }
    return { bytes: new Uint8Array(out) };
  }

  // --------------------------------------------------------------- the core
  // One instance of the compiled tool; its standard streams are byte
  // callbacks, so output is never decoded on the way and neither stream is a
  // terminal.
  let core = null;
  let stdinBytes = new Uint8Array(0);
  let stdinAt = 0;
  let outChunks = [];
  let errChunks = [];
  const collector = () => {
    let buf = new Uint8Array(4096);
    let len = 0;
    return {
      push(b) {
        if (len === buf.length) { const grown = new Uint8Array(buf.length * 2); grown.set(buf); buf = grown; }
        buf[len++] = b;
      },
      take() { const out = buf.slice(0, len); len = 0; return out; },
    };
  };
  const stdoutBytes = collector();
  const stderrBytes = collector();

  // The WebAssembly is compiled from the bytes inside this file, never
  // fetched (not even from a data: URL), so the page makes no request.
  const created = createRostrixCore({
    stdin: () => (stdinAt < stdinBytes.length ? stdinBytes[stdinAt++] : null),
    stdout: (b) => { if (b !== null) stdoutBytes.push(b & 0xff); },
    stderr: (b) => { if (b !== null) stderrBytes.push(b & 0xff); },
    print: () => {},
    printErr: () => {},
  });
  const coreReady = Promise.resolve(created.ready || created).then((module) => {
    core = module;
    keepRenameWhole(core.FS);
    core.FS.mkdir('/files');
    core.FS.mkdir('/scratch');
    return module;
  });

  // rostrix writes an -o file beside it and renames it over the file. This
  // Emscripten's in-memory rename leaves the replaced file in its name
  // lookup, where it comes back once the new file is deleted: a deleted save
  // could still be opened. The replaced file is taken out of the lookup.
  function keepRenameWhole(FS) {
    const rename = FS.rename;
    FS.rename = (from, to) => {
      let replaced = null;
      try { replaced = FS.lookupPath(to).node; } catch (e) { replaced = null; }
      rename(from, to);
      if (replaced && replaced !== FS.lookupPath(to).node) FS.hashRemoveNode(replaced);
    };
  }

  // Runs the tool once in `dir`: the exit status as a shell shows it (main's
  // -1 is 255), and the bytes of standard output and standard error.
  function runCore(dir, argv, stdin) {
    stdinBytes = stdin || new Uint8Array(0);
    stdinAt = 0;
    stdoutBytes.take();
    stderrBytes.take();
    core.FS.chdir(dir);
    let status;
    try {
      status = core.callMain(argv.map(String));
    } catch (e) {
      // exit() inside a task (the tool's fatal conditions) ends main here.
      if (e && e.name === 'ExitStatus') status = e.status;
      else throw e;
    } finally {
      core.FS.chdir('/');
    }
    return { status: status & 0xff, stdout: stdoutBytes.take(), stderr: stderrBytes.take() };
  }

  function removeTree(path) {
    const FS = core.FS;
    for (const name of FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const full = `${path}/${name}`;
      if (FS.isDir(FS.lstat(full).mode)) { removeTree(full); FS.rmdir(full); } else FS.unlink(full);
    }
  }

  function writeTree(root, files) {
    const FS = core.FS;
    for (const [name, data] of Object.entries(files || {})) {
      const parts = name.split('/').filter((p) => p !== '' && p !== '.');
      if (parts.length === 0 || parts.includes('..')) throw new Error(`unusable file name: ${name}`);
      let dir = root;
      for (const part of parts.slice(0, -1)) {
        dir += `/${part}`;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      const bytes = typeof data === 'string' ? utf8.encode(data) : new Uint8Array(data);
      FS.writeFile(`${dir}/${parts[parts.length - 1]}`, bytes);
    }
  }

  function readTree(root, prefix = '', into = {}) {
    const FS = core.FS;
    for (const name of FS.readdir(root)) {
      if (name === '.' || name === '..') continue;
      const full = `${root}/${name}`;
      if (FS.isDir(FS.stat(full).mode)) readTree(full, `${prefix}${name}/`, into);
      else into[prefix + name] = FS.readFile(full);
    }
    return into;
  }

  // The scripting hook: one run of the tool in a fresh directory holding
  // `files` (name -> bytes or text). Resolves to the exit status, the two
  // output streams' bytes and every file in the directory afterwards.
  async function hookRun(argv, files, options = {}) {
    await coreReady;
    const dir = '/run';
    if (core.FS.analyzePath(dir).exists) removeTree(dir); else core.FS.mkdir(dir);
    writeTree(dir, files);
    const stdin = options.stdin === undefined ? undefined
      : typeof options.stdin === 'string' ? utf8.encode(options.stdin) : new Uint8Array(options.stdin);
    const result = runCore(dir, argv, stdin);
    result.files = readTree(dir);
    removeTree(dir);
    return result;
  }

  // ------------------------------------------------------------------ state
  const loaded = [];          // the open files, in the order they came
  const built = [];           // the new save's teams, in order
  let picked = null;          // the unit chosen for the composer
  let composing = [];         // {file, unit, name, cell}: the composer's slots, in slot order
  let lastBuild = null;       // what the preview made, and so what a download gives

  // ------------------------------------------------------------ utilities
  const el = (tag, props = {}, ...children) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'class') node.className = v;
      else if (k === 'text') node.textContent = v;
      else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
      else if (v !== undefined && v !== null && v !== false) node.setAttribute(k, v === true ? '' : v);
    }
    for (const child of children) if (child !== null && child !== undefined) node.append(child);
    return node;
  };

  function split(bytes, sep) {
    const parts = [];
    let start = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === sep) { parts.push(bytes.subarray(start, i)); start = i + 1; }
    }
    parts.push(bytes.subarray(start));
    return parts;
  }

  function concat(chunks) {
    const total = chunks.reduce((n, c) => n + c.length, 0);
    const out = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) { out.set(c, at); at += c.length; }
    return out;
  }

  const asciiNumber = (bytes) => Number(String.fromCharCode(...bytes));
  const unitLabel = (name) => (name === '' ? '(no name)' : name);

  // A name to use in the in-memory directory and in scripts: control
  // characters would break a script line, "--" ends a listing's files, "-"
  // on the command line is standard input, and two files may not share a
  // name.
  function usableName(name) {
    let base = Array.from(name, (ch) => (ch.codePointAt(0) < 0x20 || ch === '\x7f' || ch === '/' ? '_' : ch)).join('');
    if (['', '.', '..', '-', '--'].includes(base)) base = `file${base}`;
    let candidate = base;
    for (let n = 2; loaded.some((f) => f.name === candidate); n++) {
      const dot = base.lastIndexOf('.');
      candidate = dot > 0 ? `${base.slice(0, dot)}-${n}${base.slice(dot)}` : `${base}-${n}`;
    }
    return candidate;
  }

  // A file name as a script column: a team-script line that begins with "#"
  // is a comment.
  const scriptPath = (name) => (name.startsWith('#') ? `./${name}` : name);

  function shellWord(word) {
    return /^[A-Za-z0-9_.,:/+=@%-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
  }

  // --------------------------------------------------------- reading files
  // Why a file may not be a save; the tool reads it all the same.
  function framingNotes(head, size) {
    const notes = [];
    if (size !== SAVE_SIZE) notes.push(`wrong size: ${size} bytes, where a save file has ${SAVE_SIZE}`);
    const header = String.fromCharCode(...head.subarray(0, HEADER.length));
    if (header !== HEADER) notes.push(`wrong header: it does not begin with “${HEADER}”`);
    if (size === SAVE_SIZE) {
      // Four bytes at a time: two 16-bit lanes of each 32-bit word gather
      // the even and odd bytes, and are emptied before they can overflow.
      let sum = 0;
      const words = new Uint32Array(head.buffer, head.byteOffset, CHECKSUM_OFFSET >>> 2);
      for (let w = 0; w < words.length; w += 128) {
        let lanes = 0;
        const end = Math.min(w + 128, words.length);
        for (let i = w; i < end; i++) lanes += (words[i] & 0x00ff00ff) + ((words[i] >>> 8) & 0x00ff00ff);
        sum += (lanes & 0xffff) + (lanes >>> 16);
      }
      for (let i = words.length * 4; i < CHECKSUM_OFFSET; i++) sum += head[i];
      const stored = (head[CHECKSUM_OFFSET] | (head[CHECKSUM_OFFSET + 1] << 8) | (head[CHECKSUM_OFFSET + 2] << 16)
        | (head[CHECKSUM_OFFSET + 3] << 24)) >>> 0;
      if ((sum >>> 0) !== stored) notes.push('wrong checksum: the stored sum does not match the bytes');
    }
    return notes;
  }

  function cString(bytes) {
    const end = bytes.indexOf(0);
    return end < 0 ? bytes : bytes.subarray(0, end);
  }

  // The file's present teams, from the tool's own listing of it.
  function listTeams(file) {
    const result = runCore('/files', ['-l', file.name]);
    const prefix = utf8.encode(`${file.name}\t`);
    const startsRecord = (bytes, at) => prefix.every((b, i) => bytes[at + i] === b);
    // Lines are cut where a new line begins with this file's name, so that
    // a line break inside a name (not a save, say) stays in its line.
    const out = result.stdout;
    const records = [];
    let start = 0;
    for (let i = 0; i < out.length; i++) {
      if (out[i] === 0x0a && (i + 1 === out.length || startsRecord(out, i + 1))) {
        records.push(out.subarray(start, i));
        start = i + 1;
      }
    }
    if (start < out.length) records.push(out.subarray(start));
    const teams = records.map((line) => {
      const cols = split(line.subarray(prefix.length), 0x09);
      const nums = cols.slice(0, 7).map(asciiNumber);
      const team = {
        index: nums[0],
        slots: [0, 1, 2].map((k) => ({ unit: nums[1 + 2 * k], cell: nums[2 + 2 * k] })),
        regular: cols.length === 12,
      };
      if (team.regular) {
        [team.playerBytes, team.nameBytes] = [cols[7], cols[8]];
        team.unitNames = cols.slice(9, 12).map(decode);
      } else {
        // Names holding tabs cannot be told apart.
        team.playerBytes = concat(cols.slice(7).flatMap((c, i) => (i ? [new Uint8Array([0x20]), c] : [c])));
        team.nameBytes = new Uint8Array(0);
        team.unitNames = ['?', '?', '?'];
      }
      team.player = decode(team.playerBytes);
      team.name = decode(team.nameBytes);
      return team;
    });
    return { teams, messages: decode(result.stderr) };
  }

  async function openFiles(fileList) {
    await coreReady;
    const started = performance.now();
    const blobs = Array.from(fileList);
    const heads = await Promise.all(blobs.map(async (blob) => {
      try {
        return { head: new Uint8Array(await blob.slice(0, READ_SIZE).arrayBuffer()) };
      } catch (e) {
        return { error: e.message || String(e) };
      }
    }));
    const read = performance.now();
    const fresh = [];
    blobs.forEach((blob, i) => {
      const name = usableName(blob.name);
      const file = { id: loaded.length, name, given: blob.name, size: blob.size, teams: [], notes: [], messages: '' };
      if (heads[i].error) {
        file.notes.push(`cannot be read: ${heads[i].error}`);
      } else {
        const head = heads[i].head;
        // The tool reads no more than READ_SIZE bytes, so no more is kept.
        core.FS.writeFile(`/files/${name}`, head);
        file.notes = framingNotes(head, blob.size);
        file.player = decode(cString(head.subarray(PLAYER_OFFSET, PLAYER_OFFSET + PLAYER_SIZE)));
        Object.assign(file, listTeams(file));
      }
      loaded.push(file);
      fresh.push(file);
    });
    const listed = performance.now();
    const list = $('file-list');
    const fragment = document.createDocumentFragment();
    for (const file of fresh) fragment.append(renderFile(file));
    list.append(fragment);
    $('no-files').hidden = loaded.length > 0;
    const ms = performance.now() - started;
    const detail = { count: fresh.length, ms, readMs: read - started, listMs: listed - read, drawMs: performance.now() - listed };
    document.dispatchEvent(new CustomEvent('rostrix-files-loaded', { detail }));
    return ms;
  }

  // ------------------------------------------------------------- drawing
  function renderGrid(team, file, interactive) {
    const byCell = Array.from({ length: 9 }, () => []);
    const stray = [];
    const said = [];
    team.slots.forEach((slot, k) => {
      if (slot.unit < 0) return;
      const entry = { ...slot, name: team.unitNames[k] };
      if (slot.cell >= 0 && slot.cell < 9) byCell[slot.cell].push(entry); else stray.push(entry);
      said.push(`${unitLabel(entry.name)} on cell ${slot.cell}`);
    });
    // One summary for a screen reader in place of nine cells, most of them
    // empty; the cells themselves carry no text but their units' names.
    const grid = el('div', {
      class: 'grid', role: 'group',
      'aria-label': `Formation, cells 0 to 8 by rows: ${said.length ? said.join(', ') : 'no unit'}; the other cells are empty`,
    });
    byCell.forEach((units, cell) => {
      const node = el('div', { class: units.length ? 'cell' : 'cell empty', 'data-cell': cell });
      for (const u of units) {
        if (interactive) {
          const button = el('button', {
            type: 'button', class: 'unit', draggable: 'true', text: unitLabel(u.name),
            'aria-label': `${unitLabel(u.name)}, cell ${cell}, unit ${u.unit} of ${file.name}: pick for the composer`,
            'data-file': file.id, 'data-unit': u.unit,
          });
          button.addEventListener('click', () => pickUnit(file, u.unit, u.name));
          button.addEventListener('dragstart', (event) => {
            event.dataTransfer.setData('application/x-rostrix-unit', JSON.stringify({ file: file.id, unit: u.unit }));
            event.dataTransfer.effectAllowed = 'copy';
          });
          node.append(button);
        } else {
          node.append(el('span', { class: 'unit', text: unitLabel(u.name), 'aria-label': `${unitLabel(u.name)}, cell ${cell}` }));
        }
      }
      grid.append(node);
    });
    const wrap = el('div', {}, grid);
    for (const u of stray) wrap.append(el('p', { class: 'note', text: `${unitLabel(u.name)} stands on cell ${u.cell}, outside the grid` }));
    return wrap;
  }

  function renderCard(team, file, interactive) {
    const title = team.name === '' ? '(no name)' : team.name;
    const card = el('article', { class: 'card', 'aria-label': `Team ${team.index + 1}: ${title}` },
      el('h4', { text: `${team.index + 1}. ${title}` }),
      el('p', { class: 'who', text: `player ${team.player}` }),
      renderGrid(team, file, interactive));
    if (!team.regular) card.append(el('p', { class: 'note', text: 'Its names hold tab bytes and cannot be shown one by one.' }));
    if (interactive) {
      card.append(el('div', { class: 'row' }, el('button', {
        type: 'button', text: 'Add team', disabled: !team.regular,
        'aria-label': `Add team ${team.index + 1}, ${title}, of ${file.name} to the new save`,
        onclick: () => addWholeTeam(file, team),
      })));
    }
    return card;
  }

  function renderFile(file) {
    const section = el('section', { class: 'file', 'aria-label': `Save file ${file.name}` },
      el('h3', { text: file.name }));
    if (file.name !== file.given) {
      section.append(el('p', { class: 'note', text: `Opened as “${file.name}”: the name “${file.given}” is taken or cannot stand in a script. Name your copy so before running the command.` }));
    }
    if (file.player !== undefined) section.append(el('p', { class: 'player', text: `Player: ${file.player}` }));
    if (file.notes.length) {
      section.append(el('p', { class: 'note', role: 'note', text: `Not a save file as written by the game or by rostrix (${file.notes.join('; ')}). Shown as rostrix reads it.` }));
    }
    if (file.messages) section.append(el('pre', { text: file.messages }));
    const cards = el('div', { class: 'cards' });
    for (const team of file.teams) cards.append(renderCard(team, file, true));
    if (!file.teams.length && file.player !== undefined) cards.append(el('p', { text: 'No team in use.' }));
    section.append(cards);
    return section;
  }

  // ------------------------------------------------------------- building
  function pickUnit(file, unit, name) {
    picked = { file, unit, name };
    $('picked').textContent = `Picked: ${unitLabel(name)} (unit ${unit} of ${file.name}). Choose a cell.`;
    document.querySelectorAll('.unit.picked').forEach((n) => n.classList.remove('picked'));
    document.querySelectorAll(`.unit[data-file="${file.id}"][data-unit="${unit}"]`).forEach((n) => n.classList.add('picked'));
  }

  function placeUnit(cell, unitRef) {
    const note = $('c-note');
    const ref = unitRef || picked;
    if (!ref) { note.textContent = 'Pick a unit first: click one in a loaded file, or drag it here.'; return; }
    if (composing.length >= 3) { note.textContent = 'A team holds three units at most: take one off first.'; return; }
    composing.push({ file: ref.file, unit: ref.unit, name: ref.name, cell });
    note.textContent = '';
    renderComposer();
    update();
    $('composer').querySelectorAll('.place')[cell].focus();
  }

  function renderComposer() {
    const grid = $('composer');
    grid.textContent = '';
    for (let cell = 0; cell < 9; cell++) {
      const here = composing.map((s, k) => ({ ...s, k })).filter((s) => s.cell === cell);
      const node = el('div', { class: here.length ? 'cell' : 'cell empty', 'data-cell': cell });
      const label = here.length ? `cell ${cell}: ${here.map((s) => unitLabel(s.name)).join(', ')}` : `cell ${cell}: empty`;
      node.append(el('button', {
        type: 'button', class: 'place', text: `cell ${cell}`,
        'aria-label': `${label}. Put the picked unit here`,
        onclick: () => placeUnit(cell),
      }));
      for (const s of here) {
        node.append(el('button', {
          type: 'button', class: here.length > 1 ? 'chip shared' : 'chip', text: `${s.k + 1}. ${unitLabel(s.name)} ×`,
          'aria-label': `Take ${unitLabel(s.name)}, slot ${s.k + 1}, off cell ${cell}`,
          onclick: () => { composing.splice(s.k, 1); renderComposer(); update(); $('composer').querySelectorAll('.place')[cell].focus(); },
        }));
      }
      node.addEventListener('dragover', (event) => {
        if (event.dataTransfer.types.includes('application/x-rostrix-unit')) {
          event.preventDefault();
          event.dataTransfer.dropEffect = 'copy';
          node.classList.add('over');
        }
      });
      node.addEventListener('dragleave', () => node.classList.remove('over'));
      node.addEventListener('drop', (event) => {
        const data = event.dataTransfer.getData('application/x-rostrix-unit');
        if (!data) return;
        event.preventDefault();
        event.stopPropagation();
        node.classList.remove('over');
        const { file: id, unit } = JSON.parse(data);
        const file = loaded[id];
        const team = file.teams.find((t) => t.slots.some((s) => s.unit === unit));
        const name = team ? team.unitNames[team.slots.findIndex((s) => s.unit === unit)] : '';
        placeUnit(cell, { file, unit, name });
      });
      grid.append(node);
    }
    $('c-add').disabled = composing.length === 0;
  }

  // The composer's names: their bytes, or null after a note on the page.
  function composerNames() {
    const player = checkName('c-player', TEAM_PLAYER_SIZE, 'Player', true);
    const name = checkName('c-name', TEAM_NAME_SIZE, 'Team name', false);
    return player && name ? { player, name } : null;
  }

  function checkName(id, size, what, isPlayer) {
    const text = $(id).value;
    const note = $(`${id}-note`);
    let error = null;
    let bytes = null;
    if (text.startsWith('-')) error = `${what}: a name cannot begin with “-”, which a script reads as “none”.`;
    else if (isPlayer && text.startsWith('#')) error = `${what}: a player cannot begin with “#”, which a script reads as a comment.`;
    else ({ error, bytes } = encodeName(text, size, what));
    note.textContent = error || '';
    $(id).setAttribute('aria-invalid', error ? 'true' : 'false');
    return error ? null : { text, bytes };
  }

  function addComposedTeam() {
    const names = composerNames();
    if (!names) { $('c-note').textContent = 'Fix the names first.'; return; }
    if (!composing.length) return;
    built.push({ kind: 'composed', player: names.player, name: names.name, slots: composing.slice() });
    composing = [];
    $('c-player').value = '';
    $('c-name').value = '';
    $('c-note').textContent = '';
    renderComposer();
    update();
  }

  function addWholeTeam(file, team) {
    built.push({ kind: 'whole', file, team });
    update();
  }

  // What happens to a whole team when the build is a vek-script (-b).
  function wholeTeamCaveats(team) {
    const caveats = [];
    const p = team.playerBytes;
    if (p.length === 0 || p[0] === 0x2d) caveats.push('its player becomes the default player');
    if (p[0] === 0x23) caveats.push('its line would be a comment, so it is left out');
    if (team.nameBytes.length === 0 || team.nameBytes[0] === 0x2d) caveats.push('it is saved as unnamed');
    return caveats;
  }

  function distinctUnits() {
    const seen = new Set();
    for (const t of built) {
      const slots = t.kind === 'whole' ? t.team.slots.map((s) => ({ file: t.file, unit: s.unit })) : t.slots;
      for (const s of slots) if (s.unit >= 0 && s.unit < UNIT_LIMIT) seen.add(`${s.file.id}:${s.unit}`);
    }
    return seen.size;
  }

  // The script and command that make the new save, or null with no team.
  function makeScript() {
    if (!built.length) return null;
    const lines = [];
    const byBuild = built.some((t) => t.kind === 'composed');
    const col = (s) => utf8.encode(s);
    for (const t of built) {
      if (!byBuild) {
        lines.push([col(scriptPath(t.file.name)), col(String(t.team.index))]);
      } else if (t.kind === 'whole') {
        const slots = t.team.slots.flatMap((s) => (s.unit < 0 ? [col('-'), col('-1'), col('-1')]
          : [col(t.file.name), col(String(s.unit)), col(String(s.cell))]));
        lines.push([t.team.playerBytes.length ? t.team.playerBytes : col('-'),
          t.team.nameBytes.length ? t.team.nameBytes : col('-'), ...slots]);
      } else {
        const slots = t.slots.flatMap((s) => [col(s.file.name), col(String(s.unit)), col(String(s.cell))]);
        lines.push([t.player.bytes.length ? t.player.bytes : col('-'), t.name.bytes.length ? t.name.bytes : col('-'), ...slots]);
      }
    }
    const tab = new Uint8Array([0x09]);
    const newline = new Uint8Array([0x0a]);
    const script = concat(lines.flatMap((cols) => [...cols.flatMap((c, i) => (i ? [tab, c] : [c])), newline]));
    const options = [];
    if (byBuild) {
      options.push(document.querySelector('input[name=repair]:checked').value);
      if ($('auto-name').value) options.push($('auto-name').value);
    }
    return { byBuild, script, options };
  }

  function outputName() {
    const name = $('out-name').value;
    let error = '';
    if (name === '' || name.includes('/') || name === '.' || name === '..') error = 'Give a file name, without “/”.';
    else if (loaded.some((f) => f.name === name)) error = 'That is the name of a loaded file: the command would overwrite it.';
    $('out-name-note').textContent = error;
    $('out-name').setAttribute('aria-invalid', error ? 'true' : 'false');
    return error ? null : name;
  }

  const scriptName = (out, byBuild) => `${out.replace(/\.sqd$/i, '')}-${byBuild ? 'vek' : 'team'}-script.txt`;

  // Builds the new save with the tool (the preview and the download are the
  // same bytes) and lists it back with the tool for the preview.
  function update() {
    renderTeamList();
    const units = distinctUnits();
    const limits = $('limits');
    limits.textContent = `Teams ${built.length} / ${TEAM_LIMIT} · Units ${units} / ${UNIT_LIMIT}`
      + (built.length > TEAM_LIMIT || units > UNIT_LIMIT ? ' — over the limit: rostrix will refuse to save' : '');
    limits.classList.toggle('over', built.length > TEAM_LIMIT || units > UNIT_LIMIT);

    const plan = makeScript();
    const out = outputName();
    lastBuild = null;
    $('preview').textContent = '';
    $('messages').textContent = '';
    if (!plan) {
      $('command').textContent = '';
      $('script').textContent = '';
      $('dl-save').disabled = true;
      $('dl-script').disabled = true;
      return;
    }
    const shownOut = out || 'new.sqd';
    const script = scriptName(shownOut, plan.byBuild);
    $('command').textContent = ['rostrix', ...plan.options, '-o', shownOut, plan.byBuild ? '-b' : '-m', script]
      .map(shellWord).join(' ');
    $('script').textContent = decode(plan.script);

    for (const name of core.FS.readdir('/scratch')) if (name !== '.' && name !== '..') core.FS.unlink(`/scratch/${name}`);
    core.FS.writeFile('/scratch/script', plan.script);
    const run = runCore('/files', [...plan.options, '-o', '/scratch/out.sqd', plan.byBuild ? '-b' : '-m', '/scratch/script']);
    let messages = decode(run.stderr);
    if (run.status !== 0) messages += `rostrix ended with exit status ${run.status}\n`;
    const save = core.FS.analyzePath('/scratch/out.sqd').exists ? core.FS.readFile('/scratch/out.sqd') : new Uint8Array(0);
    if (save.length === SAVE_SIZE) {
      lastBuild = { save, script: plan.script, out: shownOut, scriptName: script };
      const preview = { id: -1, name: '/scratch/out.sqd' };
      const listing = listTeams(preview);
      const cards = el('div', { class: 'cards preview-cards' });
      for (const team of listing.teams) cards.append(renderCard(team, preview, false));
      $('preview').append(cards);
    } else {
      $('preview').append(el('p', { class: 'note', text: 'Nothing to save: see the messages.' }));
    }
    $('messages').textContent = messages;
    $('dl-save').disabled = !lastBuild || !out;
    $('dl-script').disabled = !lastBuild || !out;
  }

  function renderTeamList() {
    const list = $('team-list');
    const focused = document.activeElement && list.contains(document.activeElement)
      ? { i: Number(document.activeElement.dataset.i), what: document.activeElement.dataset.what } : null;
    list.textContent = '';
    const byBuild = built.some((t) => t.kind === 'composed');
    built.forEach((t, i) => {
      let what;
      let caveats = [];
      if (t.kind === 'whole') {
        what = `${t.team.name || '(no name)'} (${t.team.player}): team ${t.team.index + 1} of ${t.file.name}`;
        if (byBuild) caveats = wholeTeamCaveats(t.team);
      } else {
        what = `${t.name.text || '(no name)'} (${t.player.text || 'default player'}): `
          + t.slots.map((s) => `${unitLabel(s.name)} on cell ${s.cell}`).join(', ');
      }
      const label = `team ${i + 1}, ${t.kind === 'whole' ? t.team.name || 'no name' : t.name.text || 'no name'}`;
      const item = el('li', {}, el('span', { class: 'what', text: what }));
      if (caveats.length) item.append(el('p', { class: 'note', text: `Written unit by unit with the composed teams: ${caveats.join('; ')}.` }));
      const move = (to) => { const [x] = built.splice(i, 1); built.splice(to, 0, x); update(); };
      item.append(el('div', { class: 'row' },
        el('button', { type: 'button', text: 'Up', disabled: i === 0, 'data-i': i, 'data-what': 'up', 'aria-label': `Move ${label} up`, onclick: () => move(i - 1) }),
        el('button', { type: 'button', text: 'Down', disabled: i === built.length - 1, 'data-i': i, 'data-what': 'down', 'aria-label': `Move ${label} down`, onclick: () => move(i + 1) }),
        el('button', { type: 'button', text: 'Remove', 'data-i': i, 'data-what': 'remove', 'aria-label': `Remove ${label}`, onclick: () => { built.splice(i, 1); update(); } })));
      list.append(item);
    });
    $('no-teams').hidden = built.length > 0;
    if (focused) {
      // Keep the keyboard where it was: on the moved team's button.
      const target = focused.what === 'up' ? focused.i - 1 : focused.what === 'down' ? focused.i + 1 : focused.i;
      const button = list.querySelector(`button[data-i="${Math.min(target, built.length - 1)}"][data-what="${focused.what}"]`)
        || list.querySelector('button:not(:disabled)');
      if (button && !button.disabled) button.focus(); else $('c-player').focus();
    }
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = el('a', { href: url, download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // ------------------------------------------------------------- wiring
  $('open').addEventListener('change', (event) => { openFiles(Array.from(event.target.files)); event.target.value = ''; });
  document.addEventListener('dragover', (event) => {
    if (event.dataTransfer.types.includes('Files')) { event.preventDefault(); document.body.classList.add('dragging'); }
  });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) document.body.classList.remove('dragging'); });
  document.addEventListener('drop', (event) => {
    document.body.classList.remove('dragging');
    if (event.dataTransfer.files.length) { event.preventDefault(); openFiles(Array.from(event.dataTransfer.files)); }
  });
  $('c-add').addEventListener('click', addComposedTeam);
  $('c-clear').addEventListener('click', () => { composing = []; renderComposer(); update(); });
  $('c-player').addEventListener('input', composerNames);
  $('c-name').addEventListener('input', composerNames);
  for (const radio of document.querySelectorAll('input[name=repair]')) radio.addEventListener('change', update);
  $('auto-name').addEventListener('change', update);
  $('out-name').addEventListener('input', update);
  $('dl-save').addEventListener('click', () => { if (lastBuild) download(lastBuild.save, lastBuild.out, 'application/octet-stream'); });
  $('dl-script').addEventListener('click', () => { if (lastBuild) download(lastBuild.script, lastBuild.scriptName, 'text/plain'); });

  window.rostrix = { run: hookRun, ready: coreReady.then(() => true) };
  coreReady.then(() => { renderComposer(); update(); document.body.dataset.ready = 'true'; });
})();
