// The page as a person uses it, in headless Chromium from file://: the
// sample saves drawn as cards, files that are not saves, names the page
// refuses, a new save put together with the mouse and the keyboard and
// compared byte for byte with what the command line makes from the shown
// script, no network request, a 375-pixel window and labelled controls.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const sjis = new TextDecoder('shift_jis');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// What the page shows of every loaded file: its name, player, notes and
// cards, each card with the names in each of its nine cells.
function shownFiles(tab) {
  return tab.$$eval('section.file', (sections) => sections.map((s) => ({
    name: s.querySelector('h3').textContent,
    player: s.querySelector('.player') ? s.querySelector('.player').textContent : null,
    notes: [...s.querySelectorAll('.note')].map((n) => n.textContent),
    cards: [...s.querySelectorAll('.card')].map((c) => ({
      title: c.querySelector('h4').textContent,
      who: c.querySelector('.who').textContent,
      cells: [...c.querySelectorAll('.cell')].map((cell) => [...cell.querySelectorAll('.unit')].map((u) => u.textContent)),
    })),
  })));
}

function previewCards(tab) {
  return tab.$$eval('#preview .card', (cards) => cards.map((c) => ({
    title: c.querySelector('h4').textContent,
    who: c.querySelector('.who').textContent,
    cells: [...c.querySelectorAll('.cell')].map((cell) => [...cell.querySelectorAll('.unit')].map((u) => u.textContent)),
  })));
}

// The cards the native listing of `file` calls for.
function cardsFromNativeListing(dir, file) {
  const out = Buffer.from(h.runNative(dir, ['-l', file]).stdout);
  return out.toString('latin1').split('\n').filter(Boolean).map((latin) => {
    const cols = Buffer.from(latin, 'latin1').toString('latin1').split('\t').map((c) => sjis.decode(Buffer.from(c, 'latin1')));
    const cells = Array.from({ length: 9 }, () => []);
    for (let k = 0; k < 3; k++) {
      const unit = Number(cols[2 + 2 * k]);
      if (unit >= 0) cells[Number(cols[3 + 2 * k])].push(cols[10 + k] || '(no name)');
    }
    return { title: `${Number(cols[1]) + 1}. ${cols[9] || '(no name)'}`, who: `player ${cols[8]}`, cells };
  });
}

test('the page is one file under 1 MB that loads nothing from elsewhere', async () => {
  const size = fs.statSync(process.env.ROSTRIX_PAGE).size;
  assert.ok(size < 1024 * 1024, `${size} bytes`);
  const { tab, requests, url } = await h.openPage(browser);
  assert.equal(await tab.$$eval('script[src], link[href], img[src], iframe, object, embed, base', (n) => n.length), 0);
  // The page forbids itself any request, should a later change try one.
  assert.match(await tab.$eval('meta[http-equiv="Content-Security-Policy"]', (n) => n.content), /default-src 'none'/);
  assert.deepEqual(requests, [url]);
  await tab.close();
});

test('the sample saves are drawn as cards, with each unit in its cell', async () => {
  const { tab, errors } = await h.openPage(browser);
  await h.loadSamples(tab);
  const files = await shownFiles(tab);
  assert.deepEqual(files.map((f) => [f.name, f.player, f.notes]),
    [['knights.sqd', 'Player: アーサー', []], ['ronin.sqd', 'Player: ムサシ', []], ['sky.sqd', 'Player: Skyler', []]]);

  // A few cards spelled out: a full team, one with an empty middle slot,
  // a team without a name, and a unit that stands in two teams.
  const e = [];
  const cells = (placed) => Array.from({ length: 9 }, (_, i) => (placed[i] ? [placed[i]] : e));
  assert.deepEqual(files[0].cards[0], { title: '1. 円卓', who: 'player アーサー', cells: cells({ 1: '騎士団長', 4: 'ナイト', 7: 'Lancelot' }) });
  assert.deepEqual(files[0].cards[1], { title: '2. Vanguard', who: 'player アーサー', cells: cells({ 0: 'Lancelot', 2: 'Gawain' }) });
  assert.deepEqual(files[0].cards[2], { title: '4. 魔法隊', who: 'player Merlin', cells: cells({ 4: '魔術師マーリン', 3: 'Percival' }) });
  assert.deepEqual(files[1].cards[2], { title: '5. (no name)', who: 'player ムサシ', cells: cells({ 4: 'ムサシ' }) });

  // A screen reader hears a team's formation in one sentence.
  assert.equal(await tab.$eval('section.file .card .grid', (n) => n.getAttribute('aria-label')),
    'Formation, cells 0 to 8 by rows: 騎士団長 on cell 1, ナイト on cell 4, Lancelot on cell 7; the other cells are empty');

  // Every card agrees with the command line's own listing.
  const dir = h.scratchDir();
  for (const f of files) assert.deepEqual(f.cards, cardsFromNativeListing(dir, f.name), f.name);
  fs.rmSync(dir, { recursive: true });
  assert.equal(await tab.$$eval('section.file .cell.empty', (n) => n.length), 9 * 9 - 21, 'empty cells are marked empty');
  assert.deepEqual(errors, []);
  await tab.close();
});

test('a file that is not a save is shown as the tool reads it, with a note saying why', async () => {
  const { tab } = await h.openPage(browser);
  const knights = fs.readFileSync(path.join(h.samplesDir(), 'knights.sqd'));
  const badHeader = Buffer.from(knights); badHeader[0] = 0x31;            // "1.0.12", checksum left as it was
  const badSum = Buffer.from(knights); badSum[100] ^= 0xff;
  const badLastByte = Buffer.from(knights); badLastByte[253077] ^= 0x01;   // the last byte the sum covers
  const long = Buffer.concat([knights, Buffer.alloc(7)]);
  const cases = [
    // name, bytes, the note (null: none), cards the tool finds
    ['short.sqd', knights.subarray(0, 1000), /wrong size: 1000 bytes/, 0],
    ['long.sqd', long, /wrong size: 253089 bytes/, 3],
    ['header.sqd', badHeader, /wrong header/, 3],
    ['sum.sqd', badSum, /^Not a save file.*\(wrong checksum[^;]*\)/, 3],
    ['last.sqd', badLastByte, /wrong checksum/, 3],
    ['copy.sqd', Buffer.from(knights), null, 3],
    ['empty.sqd', Buffer.alloc(0), /wrong size: 0 bytes.*wrong header/, 0],
  ];
  // They come in by a drop on the page, as a person drags them from a folder.
  const done = tab.evaluate(() => new Promise((resolve) => {
    document.addEventListener('rostrix-files-loaded', (e) => resolve(e.detail), { once: true });
  }));
  await tab.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const [name, b64] of list) transfer.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
    document.getElementById('files').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, cases.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
  assert.equal((await done).count, cases.length);
  const files = await shownFiles(tab);
  cases.forEach(([name, , note, cards], i) => {
    assert.equal(files[i].name, name);
    if (note) assert.match(files[i].notes.join(' '), note, name);
    else assert.deepEqual(files[i].notes, [], name);
    assert.equal(files[i].cards.length, cards, `${name}: cards`);
  });
  await tab.close();
});

test('names that Shift_JIS cannot hold or that overflow their field are refused', async () => {
  const { tab } = await h.openPage(browser);
  await h.loadSamples(tab);
  await tab.click('button.unit[data-file="0"][data-unit="0"]');
  await tab.click('#composer [data-cell="4"] .place');
  const cases = [
    // field, text, the note (null: accepted)
    ['#c-name', '😀 team', /“😀” cannot be written in Shift_JIS/],
    ['#c-name', 'café', /“é” cannot be written in Shift_JIS/],
    ['#c-name', 'A'.repeat(26), /26 bytes in Shift_JIS, but the field holds 25/],
    ['#c-name', '騎'.repeat(13), /26 bytes in Shift_JIS, but the field holds 25/],
    ['#c-name', '-x', /cannot begin with “-”/],
    ['#c-player', 'P'.repeat(40), /40 bytes in Shift_JIS, but the field holds 39/],
    ['#c-player', '#1', /cannot begin with “#”/],
    ['#c-player', 'tab\there', /control characters/],
    ['#c-name', `${'騎'.repeat(12)}A`, null],
    ['#c-player', `${'ｱ'.repeat(39)}`, null],
    ['#c-name', 'Ω①ｶﾅ～', null],
  ];
  for (const [field, text, note] of cases) {
    await tab.$eval('#c-name', (n) => { n.value = ''; });
    await tab.$eval('#c-player', (n) => { n.value = ''; });
    await tab.$eval(field, (n, t) => { n.value = t; n.dispatchEvent(new Event('input')); }, text);
    const shown = await tab.$eval(`${field}-note`, (n) => n.textContent);
    const invalid = await tab.$eval(field, (n) => n.getAttribute('aria-invalid'));
    await tab.click('#c-add');
    const teams = await tab.$$eval('#team-list li', (n) => n.length);
    if (note) {
      assert.match(shown, note, `${field} ${text}`);
      assert.equal(invalid, 'true');
      assert.equal(teams, 0, `${text} must not make a team`);
    } else {
      assert.equal(shown, '', `${field} ${text}`);
      assert.equal(teams, 1, `${text} makes a team`);
      await tab.click('#team-list button[data-what="remove"]');
      await tab.click('button.unit[data-file="0"][data-unit="0"]');
      await tab.click('#composer [data-cell="4"] .place');
    }
  }
  await tab.close();
});

// Drags a unit button onto a composer cell with the mouse (Chromium's own
// drag and drop: press, move, release).
// On a loaded machine Chromium now and then loses a synthetic drag before it
// starts; a drag that placed nothing is made again, so the test is about the
// page, not about the driver's timing.
async function dragUnit(tab, fileId, unit, cell) {
  const placed = () => tab.$$eval('#composer .chip', (n) => n.length);
  const before = await placed();
  for (let attempt = 0; attempt < 3; ++attempt) {
    const source = await tab.$(`button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
    const target = await tab.$(`#composer [data-cell="${cell}"]`);
    await target.drop(source);
    const landed = await tab
      .waitForFunction((n) => document.querySelectorAll('#composer .chip').length > n, { timeout: 3000 }, before)
      .then(() => true, () => false);
    if (landed) return;
  }
  assert.fail(`the drag of unit ${unit} of file ${fileId} onto cell ${cell} never landed`);
}

// Picks a unit and places it with the keyboard alone.
async function placeByKeyboard(tab, fileId, unit, cell) {
  await tab.focus(`button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
  await tab.keyboard.press('Enter');
  await tab.focus(`#composer [data-cell="${cell}"] .place`);
  await tab.keyboard.press('Enter');
}

async function typeInto(tab, selector, text) {
  await tab.focus(selector);
  await tab.$eval(selector, (n) => { n.value = ''; });
  await tab.keyboard.type(text);
}

async function addWholeTeam(tab, fileName, title) {
  const button = await tab.evaluateHandle((f, t) => {
    const section = [...document.querySelectorAll('section.file')].find((s) => s.querySelector('h3').textContent === f);
    const card = [...section.querySelectorAll('.card')].find((c) => c.querySelector('h4').textContent === t);
    return card.querySelector('button:not(.unit)');
  }, fileName, title);
  await button.click();
}

// Downloads the save and the script, runs the shown command on the samples
// and compares the two saves byte for byte (the date stamps excepted).
async function compareWithCommandLine(tab, downloads, extraFiles = {}) {
  for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
  const command = await tab.$eval('#command', (n) => n.textContent);
  const argv = command.split(' ');
  assert.equal(argv[0], 'rostrix');
  const saveName = argv[argv.indexOf('-o') + 1];
  const scriptName = argv[argv.length - 1];
  await tab.click('#dl-save');
  const save = await h.waitForFile(path.join(downloads, saveName), h.SAVE_SIZE);
  await tab.click('#dl-script');
  const script = await h.waitForFile(path.join(downloads, scriptName));
  assert.equal(sjis.decode(script), await tab.$eval('#script', (n) => n.textContent), 'the script shown is the one downloaded');

  const dir = h.scratchDir({ ...extraFiles, [scriptName]: script });
  const native = h.runNative(dir, argv.slice(1));
  const made = fs.readFileSync(path.join(dir, saveName));
  fs.rmSync(dir, { recursive: true });
  assert.equal(native.status, 0, Buffer.from(native.stderr).toString());
  assert.ok(h.checksumOk(save), 'the downloaded save carries a right checksum');
  // Stamped with today's date (or yesterday's, should midnight have passed).
  const stamp = Buffer.from(save.subarray(h.dateAt(0), h.dateAt(0) + 6));
  const stamped = [stamp.readUInt16LE(0) + 1900, stamp.readUInt16LE(2), stamp.readUInt16LE(4)].join('-');
  const day = (d) => [d.getFullYear(), d.getMonth() + 1, d.getDate()].join('-');
  assert.ok([day(new Date()), day(new Date(Date.now() - 864e5))].includes(stamped), stamped);
  assert.equal(h.firstDifference(h.withDatesOf(save, made), made), -1, `the page's save differs from: ${command}`);
  return { command, script };
}

test('a new save from two whole teams, one composed with the mouse and one with the keyboard, is the command line\'s', async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-downloads-'));
  // Tall enough that no drag has to scroll the page.
  const { tab, requests, errors, url } = await h.openPage(browser, { downloads, height: 2300 });
  await h.loadSamples(tab);

  await addWholeTeam(tab, 'knights.sqd', '1. 円卓');
  await addWholeTeam(tab, 'sky.sqd', '2. Dragoons');
  await addWholeTeam(tab, 'ronin.sqd', '2. Ashigaru');
  await tab.click('#team-list li:nth-child(3) button[data-what="remove"]');
  const whole = await compareWithCommandLine(tab, downloads);
  assert.equal(whole.command, 'rostrix -o new.sqd -m new-team-script.txt');
  assert.equal(sjis.decode(whole.script), 'knights.sqd\t0\nsky.sqd\t1\n');

  // With the mouse: Gawain and Roc both dropped on cell 4, moved apart by
  // column (-rv): Roc, in the later slot, goes down to cell 7.
  await dragUnit(tab, 0, 3, 4);
  await dragUnit(tab, 2, 5, 4);
  assert.deepEqual(await tab.$$eval('#composer .chip', (n) => n.map((c) => c.textContent)), ['1. Gawain ×', '2. Roc ×']);
  await typeInto(tab, '#c-player', 'ガウェイン');
  await typeInto(tab, '#c-name', '空の騎士');
  await tab.click('#c-add');

  // With the keyboard: 忍者 on cell 0 and 弓兵 on cell 8, no names.
  await placeByKeyboard(tab, 1, 2, 0);
  await placeByKeyboard(tab, 1, 5, 8);
  await tab.focus('#c-add');
  await tab.keyboard.press('Enter');
  await tab.focus('input[name=repair][value="-rh"]');
  await tab.keyboard.press('ArrowDown');   // to -rv

  // The mouse team to the front, with the keyboard.
  await tab.focus('#team-list li:nth-child(3) button[data-what="up"]');
  await tab.keyboard.press('Enter');
  await tab.keyboard.press('Enter');       // focus stays on the moved team's button
  assert.match(await tab.$eval('#team-list li:first-child', (n) => n.textContent), /^空の騎士 \(ガウェイン\)/);
  assert.match(await tab.$eval('#limits', (n) => n.textContent), /^Teams 4 \/ 16 · Units 10 \/ 32$/);

  const e = [];
  const cells = (placed) => Array.from({ length: 9 }, (_, i) => (placed[i] ? [placed[i]] : e));
  assert.deepEqual(await previewCards(tab), [
    { title: '1. 空の騎士', who: 'player ガウェイン', cells: cells({ 4: 'Gawain', 7: 'Roc' }) },
    { title: '2. 円卓', who: 'player アーサー', cells: cells({ 1: '騎士団長', 4: 'ナイト', 7: 'Lancelot' }) },
    { title: '3. Dragoons', who: 'player Skyler', cells: cells({ 1: '天空騎士', 4: 'Wyvern', 7: 'Griffin' }) },
    { title: '4. (no name)', who: 'player プレイヤー', cells: cells({ 0: '忍者', 8: '弓兵' }) },
  ]);
  const built = await compareWithCommandLine(tab, downloads);
  assert.equal(built.command, 'rostrix -rv -o new.sqd -b new-vek-script.txt');
  assert.equal(sjis.decode(built.script), [
    'ガウェイン\t空の騎士\tknights.sqd\t3\t4\tsky.sqd\t5\t4\n',
    'アーサー\t円卓\tknights.sqd\t1\t1\tknights.sqd\t0\t4\tknights.sqd\t2\t7\n',
    'Skyler\tDragoons\tsky.sqd\t4\t1\tsky.sqd\t2\t4\tsky.sqd\t1\t7\n',
    '-\t-\tronin.sqd\t2\t0\tronin.sqd\t5\t8\n'].join(''));

  // Automatic names for the unnamed team, and a name for the download.
  await tab.select('#auto-name', '-a2');
  await typeInto(tab, '#out-name', 'my team.sqd');
  assert.equal(await tab.$eval('#command', (n) => n.textContent), "rostrix -rv -a2 -o 'my team.sqd' -b 'my team-vek-script.txt'");
  assert.match((await previewCards(tab))[3].title, /^4\. (忍者弓兵|弓兵忍者)$/);

  await tab.screenshot({ path: path.join(h.outDir(), 'rostrix-page.png'), clip: { x: 0, y: 0, width: 1280, height: 1400 } });
  assert.deepEqual(requests.filter((r) => r !== url && !r.startsWith('blob:')), [], 'the page asks the network for nothing');
  assert.deepEqual(errors, []);
  fs.rmSync(downloads, { recursive: true });
  await tab.close();
});

test('at 375 pixels wide nothing overflows, and every control is labelled and reached by Tab', async () => {
  const { tab } = await h.openPage(browser, { width: 375, height: 800 });
  await h.loadSamples(tab);
  await addWholeTeam(tab, 'sky.sqd', '3. Scouts');
  await placeByKeyboard(tab, 2, 0, 4);
  assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= 375), 'no sideways scrolling');
  const narrow = await tab.$$eval('.card, #composer, #build', (n) => n.filter((e) => e.getBoundingClientRect().right > 375).length);
  assert.equal(narrow, 0, 'cards, composer and panel fit the window');

  // Every control a screen reader meets has a name (Chromium's whole
  // accessibility tree, files scrolled out of view included).
  const controls = new Set(['button', 'textbox', 'combobox', 'radio', 'checkbox', 'link']);
  const { nodes } = await (await tab.createCDPSession()).send('Accessibility.getFullAXTree');
  const exposed = nodes.filter((n) => !n.ignored && n.role && controls.has(n.role.value));
  const unnamed = exposed.filter((n) => !n.name || !String(n.name.value).trim()).map((n) => n.role.value);
  const count = exposed.length;
  assert.deepEqual(unnamed, []);
  const domControls = await tab.$$eval('button, input, select', (n) => n.length);
  assert.equal(count, domControls, 'no control is hidden from screen readers');

  // Tab visits every control that can be used now (one stop per radio group).
  const wanted = await tab.$$eval('button, input, select, [tabindex="0"]', (nodes) => nodes.filter((n) => !n.disabled
    && !(n.type === 'radio' && !n.checked)).map((n, i) => { n.dataset.k = String(i); return String(i); }));
  const reached = new Set();
  await tab.evaluate(() => document.activeElement && document.activeElement.blur());
  for (let i = 0; i < wanted.length + 10; i++) {
    await tab.keyboard.press('Tab');
    const k = await tab.evaluate(() => document.activeElement && document.activeElement.dataset.k);
    if (k !== undefined && k !== null) reached.add(k);
  }
  assert.deepEqual(wanted.filter((k) => !reached.has(k)), [], 'controls Tab never reaches');
  await tab.screenshot({ path: path.join(h.outDir(), 'rostrix-page-375.png'), fullPage: false });
  await tab.close();
});

test('past 16 teams the limits turn to a warning and the tool\'s refusal is shown, with nothing to download', async () => {
  const { tab } = await h.openPage(browser);
  await h.loadSamples(tab);
  const adds = await tab.$$('section.file .card button:not(.unit)');
  for (const button of [...adds, ...adds]) await button.click();   // 9 teams twice
  assert.equal(await tab.$eval('#limits', (n) => n.textContent),
    'Teams 18 / 16 · Units 19 / 32 — over the limit: rostrix will refuse to save');
  assert.ok(await tab.$eval('#limits', (n) => n.classList.contains('over')));
  assert.match(await tab.$eval('#messages', (n) => n.textContent), /^Too many Team or VEK data!\n/m);
  assert.ok(await tab.$eval('#dl-save', (n) => n.disabled));
  assert.equal(await tab.$$eval('#preview .card', (n) => n.length), 0);
  // Two teams fewer, and the save can be had again.
  await tab.click('#team-list li:last-child button[data-what="remove"]');
  await tab.click('#team-list li:last-child button[data-what="remove"]');
  assert.equal(await tab.$eval('#limits', (n) => n.textContent), 'Teams 16 / 16 · Units 19 / 32');
  assert.equal(await tab.$eval('#messages', (n) => n.textContent), '');
  assert.equal(await tab.$$eval('#preview .card', (n) => n.length), 16);
  assert.ok(!(await tab.$eval('#dl-save', (n) => n.disabled)));
  await tab.close();
});

test('files whose names a script cannot take as they are get names it can', async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-downloads-'));
  const { tab } = await h.openPage(browser, { downloads });
  await h.loadSamples(tab);
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
  // A second knights.sqd (from another folder), a name that would begin a
  // comment in a team-script, one with a tab in it, and "-", which on the
  // command line is standard input.
  const given = [['knights.sqd', fs.readFileSync(path.join(h.samplesDir(), 'ronin.sqd'))], ['#guild.sqd', sky], ['a\tb.sqd', sky],
    ['-', sky]];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-names-'));
  const paths = given.map(([name, bytes], i) => {
    fs.mkdirSync(path.join(dir, String(i)));
    const file = path.join(dir, String(i), name);
    fs.writeFileSync(file, bytes);
    return file;
  });
  await h.loadFiles(tab, paths);
  const files = await shownFiles(tab);
  assert.deepEqual(files.slice(3).map((f) => [f.name, f.cards.length]),
    [['knights-2.sqd', 3], ['#guild.sqd', 3], ['a_b.sqd', 3], ['file-', 3]]);
  assert.match(files[3].notes.join(' '), /Opened as “knights-2.sqd”/);
  assert.deepEqual(files[4].notes, []);
  await addWholeTeam(tab, 'knights-2.sqd', '2. Ashigaru');
  await addWholeTeam(tab, '#guild.sqd', '3. Scouts');
  await addWholeTeam(tab, 'a_b.sqd', '1. Wings');
  const { script } = await compareWithCommandLine(tab, downloads, { 'knights-2.sqd': given[0][1], '#guild.sqd': sky, 'a_b.sqd': sky });
  assert.equal(sjis.decode(script), 'knights-2.sqd\t1\n./#guild.sqd\t2\na_b.sqd\t0\n');
  fs.rmSync(dir, { recursive: true });
  fs.rmSync(downloads, { recursive: true });
  await tab.close();
});
