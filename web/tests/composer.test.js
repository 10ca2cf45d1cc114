// The composer and the new save's list as a player sees them: every unit on
// a cell, the adds the tool would refuse not made, the notes of Undo and
// Redo, the keyboard's place after each step; and the names that could
// mislead the page: a team name holding a line feed and a tab, a file named
// like the page's own folder, a "%" in a name for Windows.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

const chips = (tab) => h.shownTexts(tab, '#composer .chip');
const teamTexts = (tab) => h.shownTexts(tab, '#team-list li .what');
const focused = (tab) => tab.evaluate(() => {
  const n = document.activeElement;
  return [n.tagName.toLowerCase(), n.className, n.dataset.file, n.dataset.unit, n.dataset.i].filter((x) => x).join(' ');
});

test('three units on one cell are all shown, each with its slot and Remove; the list says where the repair put them', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  for (const unit of [0, 1, 2]) await h.placeByMouse(tab, 0, unit, 4);
  assert.deepEqual(await chips(tab), ['0. ナイト Remove', '1. 騎士団長 Remove', '2. Lancelot Remove']);
  await h.press(tab, 'Add composed team');
  assert.match((await h.shownTexts(tab, '#toast')).join(), /^Added the composed team as team 0 of the new save\. rostrix moved 騎士団長 from cell 4 to cell [35], Lancelot from cell 4 to cell [35]\.$/);
  const [text] = await teamTexts(tab);
  // The tool moves two of them within the row: the list says so.
  assert.match(text, /slot 0 ナイト on cell 4, slot 1 騎士団長 on cell [35] \(moved from cell 4\), slot 2 Lancelot on cell [35] \(moved from cell 4\)$/);
  await tab.close();
});

test('an add the tool would refuse is not made, and the page says why beside the button, with the limit the tool shows', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-refuse-'));
  for (const s of ['knights.sqd', 'ronin.sqd']) fs.writeFileSync(path.join(dir, `copy-${s}`), h.variant(fs.readFileSync(path.join(h.samplesDir(), s))));
  await h.loadFiles(tab, ['knights.sqd', 'ronin.sqd'].map((s) => path.join(dir, `copy-${s}`)));
  const addAll = async (files) => { for (const f of files) for (const b of await tab.$$(`#file-${f} button.add`)) await h.tap(tab, b); };
  // The runs of the tool the page makes, as it tells them.
  await tab.evaluate(() => {
    window.rostrixRuns = [];
    document.addEventListener('rostrix-run', (e) => window.rostrixRuns.push(e.detail.argv.join(' ')));
  });
  const runs = () => tab.evaluate(() => window.rostrixRuns.splice(0));
  // The add is tried in the one run that would make the new save; that
  // run's messages say why it is refused, and no other run is made to learn it.
  const TRY = ['--json -u -o new.sqd -m new-team-script.txt'];
  // 15 teams of five files hold as many units as a save holds: a 16th is refused.
  await addAll([0, 1, 2, 3, 4]);
  assert.deepEqual(await h.shownTexts(tab, '#limits'), ['The new save: 15 teams, 32 units.']);
  await runs();
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  assert.deepEqual(await runs(), TRY);
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  assert.equal((await teamTexts(tab)).length, 15);
  assert.equal((await h.shownTexts(tab, '#file-0 .refused')).length, 1, 'one note however often it is pressed');
  assert.match((await h.shownTexts(tab, '#file-0 .refused')).join(),
    /^Not added: rostrix would refuse the new save with it: a save holds 32 different units at most, as rostrix counts them: the teams before team 15 use 32 already/);
  assert.equal(await tab.$eval('#dl-save', (n) => n.disabled), false, 'the save as it stands can still be had');
  // 16 teams of few units: a 17th is refused.
  for (let n = 15; n > 0; n--) await h.press(tab, `Remove team ${n - 1}`);
  await addAll([0, 1, 2, 0, 1, 2]);
  assert.equal((await teamTexts(tab)).length, 16);
  // The 16th add made the new save and listed it back; the two refused
  // after it made one run each.
  assert.deepEqual((await runs()).slice(-3), ['--json -l s0', ...TRY, ...TRY]);
  assert.match((await h.shownTexts(tab, '.refused')).join(' '), /a save holds 16 teams at most, as rostrix counts them \(“add Team 16” was its last\): team 16 would be team 17\./);
  assert.deepEqual(await h.shownTexts(tab, '#limits'), ['The new save: 16 teams, 19 units.']);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('a name field says, as it is typed, how long the name may be and what the tool would save of it', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  await tab.type('#c-name', 'Lancelot of the Lake, Knight');
  assert.deepEqual(await h.shownTexts(tab, '#c-name-note'),
    ['Up to 12 Japanese or 25 Latin characters. Rostrix would save it as “Lancelot of the Lake, Kni”.']);
  await tab.type('#c-player', 'Xenia');
  assert.deepEqual(await h.shownTexts(tab, '#c-player-note'), ['Up to 19 Japanese or 39 Latin characters.']);
  await tab.close();
});

test('Undo and Redo name the step, and undoing an added composed team gives back its typed names', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  await h.placeByMouse(tab, 0, 2, 4);
  await tab.type('#c-player', 'Xenia');
  await tab.type('#c-name', 'Round');
  await h.press(tab, 'Add composed team');
  assert.deepEqual(await tab.$$eval('#c-player, #c-name', (n) => n.map((i) => i.value)), ['', '']);
  await h.press(tab, 'Undo');
  assert.deepEqual(await h.shownTexts(tab, '#toast'), ['Undone: composed team added as team 0.']);
  assert.deepEqual(await tab.$$eval('#c-player, #c-name', (n) => n.map((i) => i.value)), ['Xenia', 'Round']);
  assert.deepEqual(await chips(tab), ['0. Lancelot Remove']);
  await h.press(tab, 'Undo');
  assert.deepEqual(await h.shownTexts(tab, '#toast'), ['Undone: Lancelot placed on cell 4.']);
  await h.press(tab, 'Redo');
  assert.deepEqual(await h.shownTexts(tab, '#toast'), ['Redone: Lancelot placed on cell 4.']);
  await tab.close();
});

test('by keys alone: the keyboard stays with the unit placed, goes to the new team, and back to the picked unit on Escape', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  // The same unit name in another card must not take the focus.
  await tab.focus('button.unit[data-file="2"][data-unit="1"]');
  await tab.keyboard.press('Enter');
  await tab.keyboard.press('Enter');
  assert.equal(await focused(tab), 'button chip 2 1');
  await tab.focus('button.unit[data-file="0"][data-unit="0"]');
  await tab.keyboard.press('Enter');
  assert.match(await focused(tab), /^button place/);
  await tab.keyboard.press('Escape');
  assert.equal(await focused(tab), 'button unit 0 0');
  // A stale pick leaves nothing behind: a cell chosen now places nothing.
  await tab.focus('#composer .place[data-cell="8"]');
  await tab.keyboard.press('Enter');
  assert.equal((await chips(tab)).length, 1);
  await tab.focus('#c-add');
  await tab.keyboard.press('Enter');
  assert.equal(await focused(tab), 'li 0');
  await tab.close();
});

test('a team name holding a line feed, a tab and a source\'s line is shown whole, and its team is added as any other', async () => {
  // Made by the tool from a script, then the name changed in place, the
  // checksum summed again.
  const dir = h.scratchDir({ 'v.txt': 'Xenia\tQWERTYUIOPA\tsky.sqd\t0\t4\nXenia\tTail\tsky.sqd\t1\t3\n' });
  assert.equal(h.runNative(dir, ['-o', 'made.sqd', '-b', 'v.txt']).status, 0);
  const bytes = fs.readFileSync(path.join(dir, 'made.sqd'));
  const name = 'A\ns0\t15\t0\t4';
  Buffer.from(name).copy(bytes, bytes.indexOf('QWERTYUIOPA'));
  const feed = h.variant(bytes);
  fs.writeFileSync(path.join(dir, 'feed.sqd'), feed);
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadFiles(tab, [path.join(dir, 'feed.sqd'), path.join(dir, 'sky.sqd')]);
  assert.deepEqual(await h.shownTexts(tab, '#file-0 .card h4'), [`0. ${name}`, '1. Tail']);
  // Every team of it can be added, and every unit picked.
  assert.deepEqual(await tab.$$eval('#file-0 button.add, #file-0 button.unit', (n) => n.map((b) => b.closest('.card').querySelector('h4').textContent)),
    [`0. ${name}`, `0. ${name}`, '1. Tail', '1. Tail']);
  // The file beside it is read as before.
  assert.deepEqual(await h.shownTexts(tab, '#file-1 .card h4'), ['0. Wings', '1. Dragoons', '2. Scouts']);
  await h.tap(tab, '#file-0 .card button.add');
  assert.deepEqual(await teamTexts(tab), [`${name} (Xenia): team 0 of feed.sqd`]);
  assert.deepEqual(await h.shownTexts(tab, '#preview .card h4'), [`0. ${name}`]);
  // The save is the one the shown command makes.
  await h.compareWithCommandLine(tab, browser.downloads, { 'feed.sqd': feed });
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('a file named .page leaves the composer working; a Windows command never carries a %', async () => {
  const dir = h.scratchDir();
  fs.copyFileSync(path.join(dir, 'knights.sqd'), path.join(dir, '.page'));
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadFiles(tab, [path.join(dir, '.page')]);
  await h.placeByMouse(tab, 0, 0, 4);
  await tab.select('#auto-name', '-a4');
  await h.press(tab, 'Add composed team');
  assert.match((await teamTexts(tab)).join(), /^ナイト \(automatic\) \(default player\): slot 0 ナイト on cell 4$/);
  await tab.$eval('#out-name', (n) => { n.value = 'a%PATH%.sqd'; n.dispatchEvent(new Event('change')); });
  await h.tap(tab, await h.control(tab, 'radio', 'Windows (cmd)'));
  assert.deepEqual(await h.shownTexts(tab, '#commands code'), []);
  assert.match((await h.shownTexts(tab, '#commands .note')).join(), /^No command for Windows: cmd would read the “%” in “a%PATH%\.sqd”/);
  await h.tap(tab, await h.control(tab, 'radio', 'Linux or macOS (sh)'));
  assert.match((await h.shownTexts(tab, '#commands code')).join(), /^rostrix -u -rh -o a%PATH%\.sqd -b /);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
