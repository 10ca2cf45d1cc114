// The traps a player could fall into, undo, and the keyboard: a pick that
// cannot be put down, a unit copied into three slots, a build the tool
// refuses, work lost to a Remove or a reload, focus lost after a move.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

const chips = (tab) => tab.$$eval('#composer .chip', (n) => n.filter((c) => window.rostrixSeen(c) === 'shown').map((c) => [c.closest('.cell').dataset.cell, c.textContent]));
const picked = async (tab) => (await h.shownTexts(tab, '#picked')).join();
const teamTexts = (tab) => h.shownTexts(tab, '#team-list li .what');

test('a picked unit is put down by placing it, by Escape, by a second click or by Clear the grid', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  const unit = 'button.unit[data-file="0"][data-unit="0"]';
  const ways = [
    ['placing it', async () => { await h.tap(tab, '#composer .place[data-cell="0"]'); }],
    ['Escape', async () => { await tab.keyboard.press('Escape'); }],
    ['a second click', async () => { await h.tap(tab, unit); }],
    ['Clear the grid', async () => { await h.press(tab, 'Clear the grid'); }],
  ];
  for (const [way, putDown] of ways) {
    await h.press(tab, 'Clear the grid');
    await h.tap(tab, unit);
    assert.match(await picked(tab), /^Picked: ナイト \(unit 0 of knights\.sqd\)/, way);
    assert.equal(await tab.$eval(unit, (n) => n.getAttribute('aria-pressed')), 'true');
    await putDown();
    assert.equal(await picked(tab), 'No unit picked.', way);
    assert.equal(await tab.$$eval('.unit.picked', (n) => n.length), 0, way);
    // A click on another cell now places nothing.
    const before = await chips(tab);
    await h.tap(tab, '#composer .place[data-cell="8"]');
    assert.deepEqual(await chips(tab), before, way);
    assert.match((await h.shownTexts(tab, '#c-note')).join(), /^Pick a unit first/, way);
  }
  await tab.close();
});

// Knights' units 0 and 1 on cells 0 and 1, then unit 0 picked again and
// put on cell 5: it moves there.
async function twoPlacedOneMoved(tab) {
  await h.loadSamples(tab);
  await h.placeByMouse(tab, 0, 0, 0);
  await h.placeByMouse(tab, 0, 1, 1);
  await h.placeByMouse(tab, 0, 0, 5);
}

test('a unit already on the grid moves to the new cell when picked again, and is never copied', async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await twoPlacedOneMoved(tab);
  assert.deepEqual(await chips(tab), [['1', '1. 騎士団長 Remove'], ['5', '0. ナイト Remove']]);
  await tab.close();
});

test('a unit already on the grid moves to the cell it is dragged to, and is never copied', h.skipIn('firefox',
  'puppeteer\'s drag and drop over WebDriver BiDi starts no drag in the page'), async () => {
  const { tab } = await h.openPage(browser, { height: 2300 });
  await twoPlacedOneMoved(tab);
  // Chromium's own drag and drop, made again should the driver lose it.
  for (let attempt = 0; attempt < 3; attempt++) {
    const source = await tab.$('button.unit[data-file="0"][data-unit="1"]');
    await (await tab.$('#composer .cell[data-cell="7"]')).drop(source);
    if ((await chips(tab)).some(([cell]) => cell === '7')) break;
  }
  assert.deepEqual(await chips(tab), [['5', '0. ナイト Remove'], ['7', '1. 騎士団長 Remove']]);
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
    () => h.press(tab, 'Add composed team'),
    () => h.press(tab, 'Move team 2 up'),
    () => h.press(tab, 'Remove team 0'),
  ];
  for (const step of steps) { await step(); states.push(await state()); }
  assert.equal(states[6][0].length, 2);
  // Back to the start: by button and by key, in turn.
  for (let i = steps.length - 1; i >= 0; i--) {
    if (i % 2) await h.press(tab, 'Undo');
    else { await (await h.control(tab, 'button', 'Undo')).focus(); await tab.keyboard.down('Control'); await tab.keyboard.press('z'); await tab.keyboard.up('Control'); }
    assert.deepEqual(await state(), states[i], `undo to state ${i}`);
  }
  assert.ok(await tab.$eval('#undo', (n) => n.disabled));
  for (let i = 1; i <= steps.length; i++) {
    if (i % 2) await h.press(tab, 'Redo');
    else { await tab.keyboard.down('Control'); await tab.keyboard.down('Shift'); await tab.keyboard.press('z'); await tab.keyboard.up('Shift'); await tab.keyboard.up('Control'); }
    assert.deepEqual(await state(), states[i], `redo to state ${i}`);
  }
  assert.ok(await tab.$eval('#redo', (n) => n.disabled));
  // The composer's grid and the options are changes too.
  await h.placeByMouse(tab, 0, 0, 4);
  await h.tap(tab, await h.control(tab, 'radio', 'within their column (-rv)'));
  await h.press(tab, 'Undo');
  assert.equal(await tab.$eval('input[name=repair]:checked', (n) => n.value), '-rh');
  await h.press(tab, 'Undo');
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
  await h.press(tab, 'Remove team 1');
  await h.press(tab, 'Close sky.sqd');
  await h.press(tab, 'Undo');
  assert.deepEqual(await teamTexts(tab), []);
  assert.ok(await tab.$eval('#undo', (n) => n.disabled));
  await h.press(tab, 'Redo');
  assert.deepEqual(await teamTexts(tab), ['円卓 (アーサー): team 0 of knights.sqd']);
  await tab.close();
});

test('leaving the page with a build not downloaded asks first', async () => {
  const downloads = browser.downloads;
  for (const [what, download, asks] of [['not downloaded', false, true], ['downloaded', true, false]]) {
    for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
    const { tab } = await h.openPage(browser);
    await h.loadSamples(tab);
    await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
    if (download) { await h.press(tab, 'Download the save'); await h.waitForFile(path.join(downloads, 'new.sqd'), h.SAVE_SIZE); }
    const dialog = new Promise((resolve) => {
      tab.once('dialog', async (d) => { await d.accept(); resolve(d.type()); });
      setTimeout(() => resolve(null), 3000);
    });
    await tab.close({ runBeforeUnload: true });
    assert.equal(await dialog, asks ? 'beforeunload' : null, what);
  }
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

test('three units placed from the keyboard: Enter picks and goes to a free cell, Enter places and stays with the unit placed', async () => {
  const { tab } = await h.openPage(browser, { height: 1600 });
  await h.loadSamples(tab);
  for (const [file, unit] of [[0, 0], [1, 1], [2, 2]]) {
    await tab.focus(`button.unit[data-file="${file}"][data-unit="${unit}"]`);
    await tab.keyboard.press('Enter');            // picked: the focus is on a free cell of the grid
    assert.ok(await tab.evaluate(() => document.activeElement.classList.contains('place')));
    await tab.keyboard.press('Enter');            // placed: the focus is on the unit in the composer
    assert.deepEqual(await tab.evaluate(() => [document.activeElement.className, document.activeElement.dataset.file, document.activeElement.dataset.unit]), ['chip', String(file), String(unit)]);
  }
  assert.equal((await chips(tab)).length, 3);
  await tab.close();
});
