// The bridge to the tool: runs rostrix's own main, compiled to WebAssembly,
// as a process runs it. Every run gets a fresh instance of the compiled
// module (its own memory, file system and standard streams), so nothing a
// run leaves behind, an exit() included, can reach the next one. The module
// is compiled once, from the bytes inside this page; instances are cheap.
const Tool = (() => {
  const utf8 = new TextEncoder();
  let compiled = null;

  function compiledModule() {
    if (!compiled) {
      const text = atob(ROSTRIX_WASM);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      compiled = new WebAssembly.Module(bytes);
    }
    return compiled;
  }

  // Standard output and error are gathered byte by byte, never decoded.
  function collector() {
    let buf = new Uint8Array(4096);
    let len = 0;
    return {
      push(b) {
        if (len === buf.length) { const grown = new Uint8Array(buf.length * 2); grown.set(buf); buf = grown; }
        buf[len++] = b;
      },
      bytes: () => buf.slice(0, len),
    };
  }

  function instance(stdin, out, err) {
    let at = 0;
    const core = {
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        const made = new WebAssembly.Instance(compiledModule(), imports);
        receive(made, compiledModule());
        return made.exports;
      },
      stdin: () => (at < stdin.length ? stdin[at++] : null),
      stdout: (b) => { if (b !== null) out.push(b & 0xff); },
      stderr: (b) => { if (b !== null) err.push(b & 0xff); },
      print: () => {},
      printErr: () => {},
    };
    createRostrixCore(core);
    if (typeof core.callMain !== 'function' || !core.FS) throw new Error('the compiled tool did not start');
    keepRenameWhole(core.FS);
    return core;
  }

  // rostrix writes an -o file beside it and renames it over the file. This
  // in-memory rename leaves the replaced file in its name lookup, where it
  // comes back once the new file is deleted; it is taken out of the lookup.
  function keepRenameWhole(FS) {
    const rename = FS.rename;
    FS.rename = (from, to) => {
      let replaced = null;
      try { replaced = FS.lookupPath(to).node; } catch (e) { replaced = null; }
      rename(from, to);
      if (replaced && replaced !== FS.lookupPath(to).node) FS.hashRemoveNode(replaced);
    };
  }

  function writeTree(FS, root, files, share) {
    for (const [name, data] of Object.entries(files || {})) {
      const parts = name.split('/').filter((p) => p !== '' && p !== '.');
      if (parts.length === 0 || parts.includes('..')) throw new Error(`unusable file name: ${name}`);
      let dir = root;
      for (const part of parts.slice(0, -1)) {
        dir += `/${part}`;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      const bytes = typeof data === 'string' ? utf8.encode(data) : data instanceof Uint8Array ? data : new Uint8Array(data);
      // The page's own sources are only ever read, so the file system may
      // keep them without a copy.
      FS.writeFile(`${dir}/${parts[parts.length - 1]}`, bytes, { canOwn: share });
    }
  }

  function readTree(FS, root, prefix = '', into = {}) {
    for (const name of FS.readdir(root)) {
      if (name === '.' || name === '..') continue;
      const full = `${root}/${name}`;
      if (FS.isDir(FS.stat(full).mode)) readTree(FS, full, `${prefix}${name}/`, into);
      else into[prefix + name] = FS.readFile(full);
    }
    return into;
  }

  // One run in a directory holding `files` (name -> bytes or text), reading
  // `stdin`. Gives the exit status as a shell shows it (main's -1 is 255),
  // the bytes of both streams and, under `read`, the files named there that
  // exist afterwards ('*' for every file).
  function run(argv, files = {}, { stdin, read = [], share = false } = {}) {
    const input = stdin === undefined ? new Uint8Array(0) : typeof stdin === 'string' ? utf8.encode(stdin) : new Uint8Array(stdin);
    const out = collector();
    const err = collector();
    const core = instance(input, out, err);
    core.FS.mkdir('/run');
    writeTree(core.FS, '/run', files, share);
    core.FS.chdir('/run');
    let status;
    try {
      status = core.callMain(argv.map(String));
    } catch (e) {
      // exit() inside a task (the tool's fatal conditions) ends main here.
      if (e && e.name === 'ExitStatus') status = e.status;
      else throw e;
    }
    const result = { status: status & 0xff, stdout: out.bytes(), stderr: err.bytes() };
    if (read === '*') result.files = readTree(core.FS, '/run');
    else {
      result.files = {};
      for (const name of read) {
        if (core.FS.analyzePath(`/run/${name}`).exists) result.files[name] = core.FS.readFile(`/run/${name}`);
      }
    }
    return result;
  }

  // ---------------------------------------------------- the tool's output
  // Sources are given to the listing and check runs under names of the
  // page's own, "s0", "s1", ..., so that each record of the output is found
  // by the name that begins it: a line that begins with the next source's
  // name and a tab starts that source's records. Any other line break is
  // part of a field (a name holding a line feed, say).
  const sourceName = (i) => `s${i}`;

  function records(out, count) {
    const found = Array.from({ length: count }, () => []);
    let current = -1;
    let start = -1;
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

  function split(bytes, sep) {
    const parts = [];
    let start = 0;
    for (let i = 0; i < bytes.length; i++) if (bytes[i] === sep) { parts.push(bytes.subarray(start, i)); start = i + 1; }
    parts.push(bytes.subarray(start));
    return parts;
  }
  const ascii = (bytes) => String.fromCharCode(...bytes);

  // One run of `option` (-c or -l) over every source, each under its page
  // name: the run, and the records of its output for each source.
  function runOnSources(option, sources) {
    const files = {};
    sources.forEach((bytes, i) => { files[sourceName(i)] = bytes; });
    const r = run([option, ...sources.map((_, i) => sourceName(i))], files, { share: true });
    return { r, found: records(r.stdout, sources.length) };
  }

  // What -c says of each source: { verdict, player (bytes), reasons }.
  function check(sources) {
    if (!sources.length) return [];
    const { found } = runOnSources('-c', sources);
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

  // A team-script line of -l, without its path: the team's index in the
  // file, its three slots and its names. A line whose names hold tab bytes
  // has more columns; its names cannot be told apart.
  function team(line) {
    const cols = split(line, 0x09);
    const nums = cols.slice(0, 7).map((c) => Number(ascii(c)));
    const t = {
      index: nums[0],
      slots: [0, 1, 2].map((k) => ({ unit: nums[1 + 2 * k], cell: nums[2 + 2 * k] })),
      regular: cols.length === 12,
    };
    if (t.regular) {
      [t.playerBytes, t.nameBytes] = [cols[7], cols[8]];
      t.unitNames = cols.slice(9, 12).map(Sjis.decode);
    } else {
      t.playerBytes = cols[7] || new Uint8Array(0);
      t.nameBytes = new Uint8Array(0);
      t.unitNames = ['?', '?', '?'];
    }
    t.player = Sjis.decode(t.playerBytes);
    t.name = Sjis.decode(t.nameBytes);
    return t;
  }

  // The teams -l lists for each source, and its messages.
  function list(sources) {
    if (!sources.length) return { teams: [], messages: '' };
    const { r, found } = runOnSources('-l', sources);
    return { teams: found.map((recs) => recs.map(team)), messages: Sjis.decode(r.stderr) };
  }

  // Made ready once: the module is compiled, and a first run shows that an
  // instance starts.
  const ready = Promise.resolve().then(() => { run(['-v']); return true; });

  return { run, check, list, ready };
})();
