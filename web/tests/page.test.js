// The open files as a player sees them, in the browser from file://:
// the one offline file, the sample saves drawn as cards that agree with the
// command line's listing, each file's verdict from rostrix -c, names the
// page gives files, and finding one's way among many files.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

// The page's words in the run's language.
const { say, saying, grouped } = h;
const noName = say('unit.noName');
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// What the page shows of every open file on screen: its name, player, notes
// and cards, each card with the names in each of its nine cells.
function shownFiles(tab) {
  return tab.$$eval('section.file', (sections) => sections.filter((s) => window.rostrixSeen(s) === 'shown').map((s) => ({
    name: s.querySelector('h3').textContent,
    player: s.querySelector('.player') ? s.querySelector('.player').textContent : null,
    notes: [...s.querySelectorAll('.note')].filter((n) => window.rostrixSeen(n) === 'shown').map((n) => n.textContent),
    cards: [...s.querySelectorAll('.card')].filter((c) => window.rostrixSeen(c) === 'shown').map((c) => ({
      title: c.querySelector('h4').textContent,
      who: c.querySelector('.who').textContent,
      cells: [...c.querySelectorAll('.cell')].map((cell) => [...cell.querySelectorAll('.unit')].map((u) => u.textContent)),
    })),
  })));
}

// The cards the native listing of `file` calls for (-u: names as UTF-8 text,
// as the page draws them), numbered from 0 as the scripts number teams.
const nativeLines = (dir, argv) => Buffer.from(h.runNative(dir, ['-u', ...argv]).stdout).toString('utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));
function cardsFromNativeListing(dir, file) {
  return nativeLines(dir, ['-l', file]).map((cols) => {
    const cells = Array.from({ length: 9 }, () => []);
    for (let k = 0; k < 3; k++) {
      const unit = Number(cols[2 + 2 * k]);
      if (unit >= 0) cells[Number(cols[3 + 2 * k])].push(cols[10 + k] || noName);
    }
    return { title: say('team.heading', { index: Number(cols[1]), title: cols[9] || say('team.noName') }), who: say('file.player', { player: cols[8] }), cells };
  });
}

// Drops files on the page, as a player drags them from a folder.
async function dropFiles(tab, list) {
  const done = tab.evaluate(() => new Promise((resolve) => {
    document.addEventListener('rostrix-files-loaded', (e) => resolve(e.detail), { once: true });
  }));
  await tab.evaluate((l) => {
    const transfer = new DataTransfer();
    for (const [name, b64] of l) transfer.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
    document.getElementById('files').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, list.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
  return done;
}

test('the page is one file under 1 MB that loads nothing from elsewhere', async () => {
  const size = fs.statSync(process.env.ROSTRIX_PAGE).size;
  assert.ok(size < 1024 * 1024, `${size} bytes`);
  const { tab, requests, url } = await h.openPage(browser);
  assert.equal(await tab.$$eval('script[src], link[href], img[src], iframe, object, embed, base', (n) => n.length), 0);
  // The page forbids itself any request, should a later change try one.
  assert.match(await tab.$eval('meta[http-equiv="Content-Security-Policy"]', (n) => n.content), /default-src 'none'/);
  await h.loadSamples(tab);
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  assert.deepEqual(requests.filter((r) => !r.startsWith('blob:') && r !== url), []);
  // Firefox reports no request for a file:// page; Chromium's shows that the
  // recording works (besides the workers' scripts, made from the page's own
  // text as blob: addresses).
  if (h.engine === 'chromium') assert.deepEqual(requests.filter((r) => !r.startsWith('blob:')), [url]);
  await tab.close();
});

test('the sample saves are drawn as cards, with each unit in its cell, numbered from 0', async () => {
  const { tab, errors } = await h.openPage(browser);
  const views = async () => [await h.seen(tab, '#no-files'), await h.seen(tab, '#file-nav')];
  assert.deepEqual(await views(), ['shown', 'hidden']);
  await h.loadSamples(tab);
  assert.deepEqual(await views(), ['hidden', 'shown']);
  const files = await shownFiles(tab);
  assert.deepEqual(files.map((f) => [f.name, f.player, f.notes]),
    [['knights.sqd', 'アーサー'], ['ronin.sqd', 'ムサシ'], ['sky.sqd', 'Skyler']].map(([name, player]) => [name, say('file.playerHeading', { player }), []]));
  const e = [];
  const cells = (placed) => Array.from({ length: 9 }, (_, i) => (placed[i] ? [placed[i]] : e));
  assert.deepEqual(files[0].cards[0], { title: '0. 円卓', who: say('file.player', { player: 'アーサー' }), cells: cells({ 1: '騎士団長', 4: 'ナイト', 7: 'Lancelot' }) });
  assert.deepEqual(files[1].cards[2], { title: `4. ${say('team.noName')}`, who: say('file.player', { player: 'ムサシ' }), cells: cells({ 4: 'ムサシ' }) });
  assert.equal(await tab.$eval('section.file .card .grid', (n) => n.getAttribute('aria-label')),
    say('grid.label', { units: [['騎士団長', 1], ['ナイト', 4], ['Lancelot', 7]].map(([unit, cell]) => say('grid.onCell', { unit, cell })).join(say('list.join')) }));
  const dir = h.scratchDir();
  // Every name the page draws is the text of rostrix -u: the player of -c,
  // the teams and players of -l, the units of -k (each on its cell).
  for (const f of files) {
    assert.deepEqual(f.cards, cardsFromNativeListing(dir, f.name), f.name);
    assert.equal(f.player, say('file.playerHeading', { player: nativeLines(dir, ['-c', f.name])[0][2] }), f.name);
    const units = (list) => list.map(([cell, name]) => `${cell} ${name || noName}`).sort();
    assert.deepEqual(units(f.cards.flatMap((c) => c.cells.flatMap((names, cell) => names.map((n) => [cell, n === noName ? '' : n])))),
      units(nativeLines(dir, ['-k', f.name]).map((cols) => [cols[2], cols[3]])), f.name);
  }
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(await tab.$$eval('.file-row', (n) => n.filter((r) => window.rostrixSeen(r) === 'shown').map((r) => [r.querySelector('.jump').textContent, r.querySelector('.verdict').textContent])),
    ['knights.sqd', 'ronin.sqd', 'sky.sqd'].map((name) => [name, `${say('verdict.ok')} · ${say('teams', { n: 3 })}`]));
  assert.deepEqual(errors, []);
  await tab.close();
});

test('odd names are shown as rostrix shows them: the save\'s player as -u -c marks it, the names of teams and units whole', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
  // Players holding control characters, a backslash, the text \xFD beside
  // the byte 0xFD, the byte 0x80, a character whose second byte is a
  // backslash, and a first byte with no second.
  const players = ['A\tB\nC\x01\x7f', 'a\\b "q"', '\xfdB\\C', 'A\\xFDB', '\x80\x83\x5c\\x83', '\xb1\\\x83'];
  const files = players.map((p, i) => [`p${i}.sqd`, h.withPlayer(sky, Buffer.from(p, 'latin1'))]);
  // A team's player holding a quote, a tab and a backslash, its name a line
  // feed, a unit's name a byte that is no Shift_JIS and the text \x83.
  files.push(['names.sqd', h.withUnitName(h.withTeamName(h.withTeamPlayer(sky, 1, Buffer.from('Q"\tR\\', 'latin1')), 1,
    Buffer.from('L1\nL2', 'latin1')), 4, Buffer.from('\xfdF\\x83', 'latin1'))]);
  await dropFiles(tab, files);
  const dir = h.scratchDir(Object.fromEntries(files));
  const shown = await shownFiles(tab);
  assert.deepEqual(shown.map((f) => f.player), nativeLines(dir, ['-c', ...files.map(([n]) => n)]).map((cols) => say('file.playerHeading', { player: cols[2] })));
  const listed = Buffer.from(h.runNative(dir, ['--json', '-l', 'names.sqd']).stdout).toString('utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  assert.deepEqual(shown[files.length - 1].cards, listed.map((t) => {
    const cells = Array.from({ length: 9 }, () => []);
    for (const slot of t.slots) if (slot) cells[slot.cell].push(slot.name || noName);
    return { title: say('team.heading', { index: t.team, title: t.name || say('team.noName') }), who: say('file.player', { player: t.player }), cells };
  }));
  assert.equal(shown[files.length - 1].cards[1].title, '1. L1\nL2');
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('each file\'s verdict is rostrix -c\'s, and a team of a damaged file is not added', async () => {
  const { tab } = await h.openPage(browser);
  const knights = fs.readFileSync(path.join(h.samplesDir(), 'knights.sqd'));
  const badHeader = Buffer.from(knights); badHeader[0] = 0x31;
  const badSum = Buffer.from(knights); badSum[100] ^= 0xff;
  const sizes = (size) => ({ size: grouped(size), want: grouped(253082) });
  const checksum = say('reason.checksum');
  const team = /\d+/;
  const cases = [
    // name, bytes, verdict, each reason shown: its plain words and the tool's text beneath, cards
    ['short.sqd', knights.subarray(0, 1000), 'damaged', [[say('reason.short', sizes(1000)), 'size 1000, want 253082']], 0],
    ['long.sqd', Buffer.concat([knights, Buffer.alloc(7)]), 'damaged', [[say('reason.long', sizes(253089)), 'size 253089, want 253082']], 3],
    ['header.sqd', badHeader, 'damaged', [[saying('reason.begins', { found: /1.{5}/ }), /^header "1.{5}"$/],
      [checksum, /^checksum stored/]], 3],
    ['sum.sqd', badSum, 'damaged', [[checksum, /^checksum stored 0x[0-9a-f]{8}, sum 0x[0-9a-f]{8}$/]], 3],
    ['random.sqd', Buffer.from(Array.from({ length: 300000 }, (_, i) => (i * 7919) % 251)), 'damaged',
      [[say('reason.long', sizes(300000)), 'size 300000, want 253082'], [saying('reason.begins', { found: /.*/ }), /^header "/],
        [new RegExp([saying('reason.slotUnit', { team, slot: team, unit: team }), saying('reason.slotCell', { team, slot: team, cell: team }),
          saying('reason.checksum')].map((r) => r.source).join('|')),
        /^(team \d+ slot \d+: (unit|cell) \d+|checksum stored 0x[0-9a-f]{8}, sum 0x[0-9a-f]{8})$/]], null],
    ['text.sqd', Buffer.from('My team list\n'), 'damaged',
      [[say('reason.short', sizes(13)), 'size 13, want 253082'], [say('reason.begins', { found: 'My tea' }), 'header "My tea"']], 0],
    ['copy.sqd', knights, 'ok', null, 3],
  ];
  assert.equal((await dropFiles(tab, cases.map(([n, b]) => [n, b]))).count, cases.length);
  const files = await shownFiles(tab);
  const rows = await h.shownTexts(tab, '.file-row .verdict');
  for (const [i, [name, , verdict, reasons, cards]] of cases.entries()) {
    assert.equal(files[i].name, name);
    assert.ok(rows[i].startsWith(`${say(`verdict.${verdict}`)} · `), name);
    if (reasons) {
      const said = await tab.$$eval(`#file-${i} .damage li`, (items) => items.map((li) => {
        const [plain, tool] = [li.querySelector('.plain'), li.querySelector('.tool-words')];
        const below = plain.getBoundingClientRect().bottom <= tool.getBoundingClientRect().top + 1;
        return window.rostrixSeenAll([plain, tool]).every((v) => v === 'shown') && below ? [plain.textContent, tool.textContent] : 'not shown, or not beneath';
      }));
      // The last row of a case stands for any reasons after it too.
      assert.ok(said.length >= reasons.length, name);
      said.forEach((r, k) => reasons[Math.min(k, reasons.length - 1)].forEach((want, j) => (want instanceof RegExp ? assert.match : assert.equal)(r[j], want, name)));
    } else assert.deepEqual(files[i].notes, [], name);
    if (cards !== null) assert.equal(files[i].cards.length, cards, `${name}: cards`);
  }
  // A damaged file's cards say so, their Add team is unavailable, and
  // pressing it says why.
  assert.deepEqual(await h.shownTexts(tab, '#file-3 .card .mark'), Array(3).fill(say('file.fromUnavailable', { verdict: say('verdict.damaged') })));
  assert.equal(await (await h.control(tab, 'button', say('team.addLabel', { index: 0, title: '円卓', file: 'sum.sqd' }))).evaluate((n) => n.getAttribute('aria-disabled')), 'true');
  // Pressed twice, it says why twice, in one note that does not pile up.
  await h.addWholeTeam(tab, 'sum.sqd', '0. 円卓');
  const first = await tab.$('#file-3 .card .refused');
  await h.addWholeTeam(tab, 'sum.sqd', '0. 円卓');
  const why = say('add.not', { why: say('file.unavailable', { name: 'sum.sqd', verdict: say('verdict.damaged'), why: checksum }) });
  assert.deepEqual(await h.shownTexts(tab, '#toast'), [why]);
  assert.deepEqual(await h.shownTexts(tab, '#file-3 .card .refused'), [why]);
  assert.equal(await first.evaluate((n) => n.isConnected), false, 'the note is made anew, so it is said again');
  assert.deepEqual(await h.shownTexts(tab, '#team-list li'), []);
  await h.addWholeTeam(tab, 'copy.sqd', '0. 円卓');
  assert.equal((await h.shownTexts(tab, '#team-list li')).length, 1);
  await tab.close();
});

// Files opened together may be read in one read (in Chromium): one that
// cannot be read must not take the others with it, nor shift their bytes.
test('a file that cannot be read is named with why, and the files opened with it open whole', async () => {
  const { tab, errors } = await h.openPage(browser);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-unread-'));
  for (const s of h.samples) fs.copyFileSync(path.join(h.samplesDir(), s), path.join(dir, s));
  // 70 MiB, with no blocks on disk: larger than any save by far.
  fs.closeSync(fs.openSync(path.join(dir, 'huge.sqd'), 'w'));
  fs.truncateSync(path.join(dir, 'huge.sqd'), 70 * 1024 * 1024);
  // A folder given as a file (Chromium takes one; Firefox refuses it at the picker).
  fs.mkdirSync(path.join(dir, 'folder.sqd'));
  const shown = async () => {
    const rows = await h.shownTexts(tab, '.file-row .verdict');
    return (await shownFiles(tab)).map((f, i) => ({ name: f.name, verdict: rows[i], player: f.player, cards: f.cards.length,
      notes: f.notes.filter((n) => /too large|could not|not found|大きすぎ/i.test(n)).length }));
  };
  const opened = (name, player) => ({ name, verdict: `${say('verdict.ok')} · ${say('teams', { n: 3 })}`, player: say('file.playerHeading', { player }), cards: 3, notes: 0 });
  const unread = (name) => ({ name, verdict: `${say('verdict.unreadable')} · ${say('teams', { n: 0 })}`, player: null, cards: 0, notes: 1 });
  const open = (names) => h.loadFiles(tab, names.map((n) => path.join(dir, n)));

  assert.equal((await open(['knights.sqd', 'huge.sqd', 'ronin.sqd'])).count, 3);
  const want = [opened('knights.sqd', 'アーサー'), unread('huge.sqd'), opened('ronin.sqd', 'ムサシ')];
  assert.deepEqual(await shown(), want);
  assert.match((await h.shownTexts(tab, '#file-1 .note')).join('\n'),
    new RegExp(`^${escaped(say('file.unreadableNote'))}\\s*${escaped(say('reason.tooLarge', { size: 73400320 }))}$`));
  if (h.engine === 'chromium') {
    assert.equal((await open(['folder.sqd', 'sky.sqd'])).count, 2);
    assert.deepEqual(await shown(), [...want, unread('folder.sqd'), opened('sky.sqd', 'Skyler')]);
  }
  fs.rmSync(dir, { recursive: true });
  assert.deepEqual(errors, []);
  await tab.close();
});

test('names the tool would not keep as typed are refused, with what it would keep', async () => {
  const { tab } = await h.openPage(browser);
  await h.loadSamples(tab);
  // What the tool would skip a name for, or save of it.
  const unwritable = (field, character, codePoint) => say('names.skip', { why: say('skip.nameUnwritable', { field: say(`skip.field.${field}`), character, codePoint }) });
  const savedAs = (name) => saying('names.savedAs', { name, because: /.*/ }, true);
  const dash = say('names.firstCharacter', { first: '-' });
  const cases = [
    // field, text, the note (null: accepted)
    // The tool's own reason, beside the field.
    ['#c-name', '😀 team', saying('compose.nameKept', { note: unwritable('team', '😀', 'U+1F600') }, true)],
    ['#c-player', '𠮷野家', saying('compose.playerKept', { note: unwritable('player', '𠮷', 'U+20BB7') }, true)],
    ['#c-name', 'café', saying('skip.nameUnwritable', { field: say('skip.field.team'), character: 'é', codePoint: 'U+00E9' }, true)],
    ['#c-name', 'A'.repeat(26), savedAs('A'.repeat(25))],
    ['#c-name', '騎'.repeat(13), savedAs('騎'.repeat(12))],
    ['#c-name', '-Leader', saying('names.savedAsNothing', { because: dash }, true)],
    ['#c-name', '-', new RegExp(`${saying('names.savedAsNothing', { because: '' }, true).source}$`)],
    ['#c-player', '-Leader', saying('names.savedAs', { name: /.*/, because: dash }, true)],
    ['#c-player', 'P'.repeat(40), savedAs('P'.repeat(39))],
    ['#c-player', 'tab\there', new RegExp(`${saying('names.lineSkipped', {}, true).source}|${savedAs('tab').source}`)],
    ['#c-name', `${'騎'.repeat(12)}A`, null],
    ['#c-player', 'ｱ'.repeat(39), null],
    ['#c-name', 'Ω①ｶﾅ～', null],
  ];
  for (const [field, text, note] of cases) {
    await h.placeByMouse(tab, 0, 0, 4);
    for (const f of ['#c-name', '#c-player']) await tab.$eval(f, (n) => { n.value = ''; });
    await tab.$eval(field, (n, t) => { n.value = t; n.dispatchEvent(new Event('input')); }, text);
    await h.press(tab, say('compose.add'));
    const shown = (await h.shownTexts(tab, `${field}-note, #c-note`)).join('');
    const teams = (await h.shownTexts(tab, '#team-list li')).length;
    if (note) {
      assert.match(shown, note, `${field} ${text}`);
      assert.equal(teams, 0, `${text} must not make a team`);
    } else {
      assert.equal(shown, '', `${field} ${text}`);
      assert.equal(teams, 1, `${text} makes a team`);
      await h.press(tab, say('build.removeLabel', { i: 0 }));
    }
  }
  // A player that would begin a comment line leaves no team at all.
  await h.placeByMouse(tab, 0, 0, 4);
  await tab.$eval('#c-player', (n) => { n.value = '#1'; });
  await h.press(tab, say('compose.add'));
  assert.match((await h.shownTexts(tab, '#c-note')).join(), saying('names.lineSkipped', {}, true));
  await tab.close();
});

test('files whose names a script cannot take as they are get names it can; the same bytes are not opened twice', async () => {
  const { tab } = await h.openPage(browser);
  await h.loadSamples(tab);
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
  const ronin = h.variant(fs.readFileSync(path.join(h.samplesDir(), 'ronin.sqd')));
  // Names that Windows or macOS take for an open file's (case, an accent
  // composed or not) are taken too: the player's copies share one folder.
  const given = [['knights.sqd', ronin], ['#guild.sqd', h.variant(sky, 1)], ['a\tb.sqd', h.variant(sky, 2)], ['-', h.variant(sky, 3)],
    ['sky-again.sqd', sky], ['knights.sqd', fs.readFileSync(path.join(h.samplesDir(), 'knights.sqd'))],
    ['SKY.sqd', h.variant(sky, 4)], ['Ro\u0301nin.sqd', h.variant(sky, 5)], ['Rónin.SQD', h.variant(sky, 6)]];
  const loaded = await dropFiles(tab, given);
  assert.deepEqual([loaded.count, loaded.again], [7, 2]);
  assert.deepEqual(await h.shownTexts(tab, '#open-note'),
    [say('open.again', { names: [say('open.againAs', { name: 'sky-again.sqd', open: 'sky.sqd' }), 'knights.sqd'].join(say('list.join')) })]);
  const files = await shownFiles(tab);
  assert.deepEqual(files.slice(3).map((f) => [f.name, f.cards.length]),
    [['knights-2.sqd', 3], ['#guild.sqd', 3], ['a_b.sqd', 3], ['file-', 3], ['SKY-2.sqd', 3], ['Ro\u0301nin.sqd', 3], ['Rónin-2.SQD', 3]]);
  assert.match(files[3].notes.join(' '), saying('file.renamed', { name: 'knights-2.sqd', given: 'knights.sqd' }, true));
  assert.match(files[7].notes.join(' '), saying('file.renamed', { name: 'SKY-2.sqd', given: 'SKY.sqd' }, true));
  assert.match(files[9].notes.join(' '), saying('file.renamed', { name: 'Rónin-2.SQD', given: 'Rónin.SQD' }, true));
  await h.addWholeTeam(tab, 'knights-2.sqd', '1. Ashigaru');
  await h.addWholeTeam(tab, '#guild.sqd', '2. Scouts');
  await h.addWholeTeam(tab, 'a_b.sqd', '0. Wings');
  const { scripts } = await h.compareWithCommandLine(tab, browser.downloads,
    { 'knights-2.sqd': ronin, '#guild.sqd': given[1][1], 'a_b.sqd': given[2][1] });
  assert.equal(scripts['new-team-script.txt'].toString('utf8'), 'knights-2.sqd\t1\n./#guild.sqd\t2\na_b.sqd\t0\n');
  await tab.close();
});

test('among 100 files: the list, the filter, jump, collapse and close', async () => {
  const { tab, errors } = await h.openPage(browser, { width: 1440, height: 900 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-many-'));
  const paths = [];
  for (let i = 0; i < 100; i++) {
    const sample = h.samples[i % 3];
    const file = path.join(dir, `${String(i).padStart(3, '0')}-${sample}`);
    fs.writeFileSync(file, h.variant(fs.readFileSync(path.join(h.samplesDir(), sample)), i));
    paths.push(file);
  }
  const loaded = await h.loadFiles(tab, paths);
  assert.equal(loaded.count, 100);
  assert.ok(loaded.ms < 5000, `${loaded.ms} ms`);
  const names = paths.map((p) => path.basename(p));
  assert.deepEqual(await h.shownTexts(tab, '.file-row .jump'), names);
  assert.deepEqual(await h.shownTexts(tab, '#filter-count'), [say('files.open', { n: 100 })]);

  // The New save panel stays in view when the files scroll.
  await tab.evaluate(() => window.scrollTo(0, 20000));
  const panel = await tab.$eval('#build', (n) => { const r = n.getBoundingClientRect(); return [r.top, r.bottom]; });
  assert.ok(panel[0] <= 0 + 1 && panel[1] > 400, `the panel is at ${panel}`);

  // A filter over file, team and unit names, typed into the search box: the
  // list and the files show only what matches.
  const filter = (text) => h.filterFiles(tab, text);
  const cases = [
    ['099', ['099-knights.sqd'], say('files.match', { n: 1, total: 100 })],
    ['dragoons', names.filter((_, i) => i % 3 === 2), say('files.match', { n: 33, total: 100 })],
    ['ムサシ', names.filter((_, i) => i % 3 === 1), say('files.match', { n: 33, total: 100 })],
    ['no such', [], say('files.match', { n: 0, total: 100 })],
    ['', names, say('files.open', { n: 100 })],
  ];
  for (const [text, want, count] of cases) assert.deepEqual(await filter(text), { rows: want, files: want, count }, text);
  // Within a file found by a team, only the matching cards show.
  await filter('dragoons');
  await h.tap(tab, await h.control(tab, 'link', '002-sky.sqd'));
  assert.deepEqual(await h.shownTexts(tab, '#file-2 .card h4'), ['1. Dragoons']);
  await filter('');
  assert.deepEqual(await h.shownTexts(tab, '#file-2 .card h4'), ['0. Wings', '1. Dragoons', '2. Scouts']);

  // Jump to a file far down, and to the last: its cards are drawn and it is
  // on screen, at the top where the page goes on far enough.
  for (const [id, atTop] of [[70, true], [99, false]]) {
    await h.tap(tab, await h.control(tab, 'link', names[id]));
    await new Promise((r) => setTimeout(r, 300));
    const top = await tab.$eval(`#file-${id}`, (n) => n.getBoundingClientRect().top);
    assert.ok(atTop ? Math.abs(top) < 5 : top >= 0 && top < 600, `file ${id} at ${top}`);
    assert.equal(await tab.$$eval(`#file-${id} .card`, (n) => n.filter((c) => c.getBoundingClientRect().bottom > 0 && c.getBoundingClientRect().top < innerHeight).length), 3);
    assert.equal(await tab.evaluate(() => document.activeElement.id), `file-${id}`);
  }

  // Collapse hides its cards, and Expand shows them again; close removes
  // it, unless the new save uses it.
  const cardsOf99 = () => h.shownTexts(tab, '#file-99 .card h4');
  assert.deepEqual(await cardsOf99(), ['0. 円卓', '1. Vanguard', '3. 魔法隊']);
  await h.press(tab, say('file.collapseName', { name: '099-knights.sqd' }));
  assert.deepEqual([await h.seen(tab, '#file-99 .cards'), await cardsOf99(), await h.shownTexts(tab, '#file-99 h3')], ['hidden', [], ['099-knights.sqd']]);
  assert.equal(await (await h.control(tab, 'button', say('file.expandName', { name: '099-knights.sqd' }))).evaluate((n) => n.getAttribute('aria-expanded')), 'false');
  await h.press(tab, say('file.expandName', { name: '099-knights.sqd' }));
  assert.deepEqual(await cardsOf99(), ['0. 円卓', '1. Vanguard', '3. 魔法隊']);
  await h.addWholeTeam(tab, '099-knights.sqd', '0. 円卓');
  await h.press(tab, say('file.closeName', { name: '099-knights.sqd' }));
  assert.match((await h.shownTexts(tab, '#toast')).join(), saying('file.inUse', { name: '099-knights.sqd' }));
  await h.press(tab, say('file.closeName', { name: '098-sky.sqd' }));
  assert.deepEqual([await h.seen(tab, '#file-98'), await h.seen(tab, '.file-row[data-file="98"]')], ['gone', 'gone']);
  assert.deepEqual(await h.shownTexts(tab, '#filter-count'), [say('files.open', { n: 99 })]);
  // A closed file can be opened again.
  assert.equal((await h.loadFiles(tab, [paths[98]])).count, 1);
  assert.deepEqual(errors, []);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
