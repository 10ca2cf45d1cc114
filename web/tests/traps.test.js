// The traps a player could fall into, undo, and the keyboard: a pick that
// cannot be put down, a unit copied into three slots, a build the tool
// refuses, work lost to a Remove or a reload, focus lost after a move.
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

const chips = (tab) => tab.$$eval('#composer .chip', (n) => n.map((c) => [c.closest('.cell').dataset.cell, c.textContent]));
const picked = (tab) => tab.$eval('#picked', (n) => n.textContent);
const teamTexts = (tab) => tab.$$eval('#team-list li .what', (n) => n.map((x) => x.textContent));

test('a picked unit is put down by placing it, by Escape, by a second click or by Clear the grid', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  const unit = 'button.unit[data-file="0"][data-unit="0"]';
  const ways = [
    ['placing it', async () => { await tab.click('#composer .place[data-cell="0"]'); }],
    ['Escape', async () => { await tab.keyboard.press('Escape'); }],
    ['a second click', async () => { await tab.click(unit); }],
    ['Clear the grid', async () => { await tab.click('#c-clear'); }],
  ];
  for (const [way, putDown] of ways) {
    await tab.click('#c-clear').catch(() => {});
    await tab.click(unit);
    assert.match(await picked(tab), /^Picked: ナイト \(unit 0 of knights\.sqd\)/, way);
    assert.equal(await tab.$eval(unit, (n) => n.getAttribute('aria-pressed')), 'true');
    await putDown();
    assert.equal(await picked(tab), 'No unit picked.', way);
    assert.equal(await tab.$$eval('.unit.picked', (n) => n.length), 0, way);
    // A click on another cell now places nothing.
    const before = await chips(tab);
    await tab.click('#composer .place[data-cell="8"]');
    assert.deepEqual(await chips(tab), before, way);
    assert.match(await tab.$eval('#c-note', (n) => n.textContent), /^Pick a unit first/, way);
  }
  await tab.close();
});

test('a unit already on the grid moves to the new cell, by pick or by drag, and is never copied', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  await h.placeByMouse(tab, 0, 0, 0);
  await h.placeByMouse(tab, 0, 1, 1);
  await h.placeByMouse(tab, 0, 0, 5);
  assert.deepEqual(await chips(tab), [['1', '1. 騎士団長 ×'], ['5', '0. ナイト ×']]);
  // Chromium's own drag and drop, made again should the driver lose it.
  for (let attempt = 0; attempt < 3; attempt++) {
    const source = await tab.$('button.unit[data-file="0"][data-unit="1"]');
    await (await tab.$('#composer .cell[data-cell="7"]')).drop(source);
    if ((await chips(tab)).some(([cell]) => cell === '7')) break;
  }
  assert.deepEqual(await chips(tab), [['5', '0. ナイト ×'], ['7', '1. 騎士団長 ×']]);
  await tab.close();
});

test('a build the tool refuses cannot be downloaded, and the page says why in plain words beside the tool\'s message', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-limits-'));
  for (const s of ['knights.sqd', 'ronin.sqd']) fs.writeFileSync(path.join(dir, `copy-${s}`), h.variant(fs.readFileSync(path.join(h.samplesDir(), s))));
  await h.loadFiles(tab, ['knights.sqd', 'ronin.sqd'].map((s) => path.join(dir, `copy-${s}`)));
  const addAll = async (files) => {
    for (const f of files) {
      for (const b of await tab.$$(`#file-${f} button.add`)) await b.click();
    }
  };
  const refused = async () => ({
    limits: await tab.$eval('#limits', (n) => n.textContent),
    refusal: await tab.$eval('#refusal', (n) => n.textContent),
    messages: await tab.$eval('#messages', (n) => n.textContent),
    save: await tab.$eval('#dl-save', (n) => n.disabled),
    preview: await tab.$$eval('#preview .card', (n) => n.length),
  });
  // 15 teams of five files hold 32 different units, the most a save holds:
  // a 16th team, made only of units already in, is one too many.
  await addAll([0, 1, 2, 3, 4]);
  assert.equal(await tab.$eval('#limits', (n) => n.textContent), 'The new save: 15 teams, 32 units.');
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  assert.equal(await tab.$$eval('#team-list li', (n) => n.length), 16);
  let r = await refused();
  assert.match(r.refusal, /^Nothing to download: more than 32 units: the teams before team 15 use 32 different units/);
  assert.equal(r.messages, 'Too many Team or VEK data!\nTask aborted.\n');
  assert.deepEqual([r.save, r.preview], [true, 0]);
  // 18 teams of 19 units: more than 16 teams.
  while (await tab.$('#team-list li')) await tab.click('#team-list li:last-child button[data-what="remove"]');
  await addAll([0, 1, 2, 0, 1, 2]);
  assert.equal(await tab.$$eval('#team-list li', (n) => n.length), 18);
  r = await refused();
  assert.match(r.refusal, /^Nothing to download: more than 16 teams: team 16 is the 17th\.$/);
  assert.equal(r.messages, 'Too many Team or VEK data!\nTask aborted.\n');
  assert.deepEqual([r.save, r.preview], [true, 0]);
  // Two fewer, and the save can be had again.
  await tab.click('#team-list li:last-child button[data-what="remove"]');
  await tab.click('#team-list li:last-child button[data-what="remove"]');
  r = await refused();
  assert.deepEqual([r.refusal, r.messages, r.save, r.preview], ['', '', false, 16]);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('undo and redo: buttons and Ctrl+Z / Ctrl+Shift+Z, for every change to the new save', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await h.loadSamples(tab);
  const state = async () => [await teamTexts(tab), await chips(tab)];
  const states = [await state()];
  const steps = [
    () => h.addWholeTeam(tab, 'knights.sqd', '0. 円卓'),
    () => h.addWholeTeam(tab, 'sky.sqd', '1. Dragoons'),
    () => h.placeByMouse(tab, 1, 2, 0),
    () => tab.click('#c-add'),
    () => tab.click('#team-list li:nth-child(3) button[data-what="up"]'),
    () => tab.click('#team-list li:nth-child(1) button[data-what="remove"]'),
  ];
  for (const step of steps) { await step(); states.push(await state()); }
  assert.equal(states[6][0].length, 2);
  // Back to the start: by button and by key, in turn.
  for (let i = steps.length - 1; i >= 0; i--) {
    if (i % 2) await tab.click('#undo');
    else { await tab.focus('#undo'); await tab.keyboard.down('Control'); await tab.keyboard.press('z'); await tab.keyboard.up('Control'); }
    assert.deepEqual(await state(), states[i], `undo to state ${i}`);
  }
  assert.ok(await tab.$eval('#undo', (n) => n.disabled));
  for (let i = 1; i <= steps.length; i++) {
    if (i % 2) await tab.click('#redo');
    else { await tab.keyboard.down('Control'); await tab.keyboard.down('Shift'); await tab.keyboard.press('z'); await tab.keyboard.up('Shift'); await tab.keyboard.up('Control'); }
    assert.deepEqual(await state(), states[i], `redo to state ${i}`);
  }
  assert.ok(await tab.$eval('#redo', (n) => n.disabled));
  // The composer's grid and the options are changes too.
  await h.placeByMouse(tab, 0, 0, 4);
  await tab.click('input[name=repair][value="-rv"]');
  await tab.click('#undo');
  assert.equal(await tab.$eval('input[name=repair]:checked', (n) => n.value), '-rh');
  await tab.click('#undo');
  assert.deepEqual(await chips(tab), []);
  // Typing in a name field keeps the field's own undo.
  await tab.focus('#c-name');
  await tab.keyboard.type('ab');
  await tab.keyboard.down('Control'); await tab.keyboard.press('z'); await tab.keyboard.up('Control');
  assert.deepEqual(await state(), states[6]);
  await tab.close();
});

test('undo never brings back a team of a file that was closed', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  await h.addWholeTeam(tab, 'sky.sqd', '1. Dragoons');
  await tab.click('#team-list li:nth-child(2) button[data-what="remove"]');
  await tab.click('.file-row[data-file="2"] .close');
  await tab.click('#undo');
  assert.deepEqual(await teamTexts(tab), []);
  assert.ok(await tab.$eval('#undo', (n) => n.disabled));
  await tab.click('#redo');
  assert.deepEqual(await teamTexts(tab), ['円卓 (アーサー): team 0 of knights.sqd']);
  await tab.close();
});

test('leaving the page with a build not downloaded asks first', async () => {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-downloads-'));
  for (const [what, download, asks] of [['not downloaded', false, true], ['downloaded', true, false]]) {
    const { tab } = await h.openPage(browser, { downloads });
    await h.loadSamples(tab);
    await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
    if (download) { await tab.click('#dl-save'); await h.waitForFile(path.join(downloads, 'new.sqd'), h.SAVE_SIZE); }
    const dialog = new Promise((resolve) => {
      tab.once('dialog', async (d) => { await d.accept(); resolve(d.type()); });
      setTimeout(() => resolve(null), 3000);
    });
    await tab.close({ runBeforeUnload: true });
    assert.equal(await dialog, asks ? 'beforeunload' : null, what);
  }
  fs.rmSync(downloads, { recursive: true });
});

test('the keyboard stays with a team moved Up or Down, on the other button at the top or the bottom', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  for (const [f, t] of [['knights.sqd', '0. 円卓'], ['ronin.sqd', '1. Ashigaru'], ['sky.sqd', '1. Dragoons']]) await h.addWholeTeam(tab, f, t);
  const cases = [
    // from team, button, where the team goes, the focused button after
    [1, 'up', 0, 'down'],
    [1, 'down', 2, 'up'],
    [2, 'up', 1, 'up'],
    [0, 'down', 1, 'down'],
  ];
  for (const [from, what, to, focused] of cases) {
    const name = (await teamTexts(tab))[from];
    await tab.focus(`#team-list button[data-i="${from}"][data-what="${what}"]`);
    await tab.keyboard.press('Enter');
    assert.equal((await teamTexts(tab))[to], name);
    assert.deepEqual(await tab.evaluate(() => [document.activeElement.dataset.i, document.activeElement.dataset.what]), [String(to), focused]);
  }
  await tab.close();
});

test('three units placed from the keyboard with three files open take a few key presses', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  let presses = 0;
  const press = async (key) => { presses++; await tab.keyboard.press(key); };
  const focusedUnit = () => tab.evaluate(() => document.activeElement.classList.contains('unit'));
  await tab.evaluate(() => document.activeElement && document.activeElement.blur());
  while (!(await focusedUnit())) { await press('Tab'); assert.ok(presses < 40, 'a unit is reached'); }
  for (let n = 0; n < 3; n++) {
    if (n) { await press('Tab'); while (!(await focusedUnit())) await press('Tab'); }
    await press('Enter');            // picked: the focus is on a free cell of the grid
    assert.ok(await tab.evaluate(() => document.activeElement.classList.contains('place')));
    await press('Enter');            // placed: the focus is back on the unit
  }
  assert.equal((await chips(tab)).length, 3);
  assert.ok(presses <= 30, `${presses} key presses`);
  await tab.close();
});
