// The page at the widths players use, judged as a player would: nothing
// runs off the side, targets are at least 44 px, text at least 14 px, grids
// square, cards fill the width, script lines scroll instead of wrapping, an
// added team is seen; on a narrow screen a bar switches between the files
// and the new save. Screenshots of each width go to the build directory.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

let browser;
let dir;
let files;
before(async () => {
  browser = await h.launch();
  // The samples and two more, one with a long Japanese name.
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-layout-'));
  files = h.samples.map((s) => path.join(h.samplesDir(), s));
  for (const [name, s, n] of [['セーブ001_天空騎士団.sqd', 'sky.sqd', 1], ['guild-backup-2026-12-12.sqd', 'knights.sqd', 2]]) {
    fs.writeFileSync(path.join(dir, name), h.variant(fs.readFileSync(path.join(h.samplesDir(), s)), n));
    files.push(path.join(dir, name));
  }
});
after(async () => {
  if (browser) await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Where a screenshot goes: Chromium's in English are the ones the docs show.
const shot = (name) => path.join(h.outDir(), `${name}${h.lang === 'en' ? '' : `-${h.lang}`}${h.engine === 'chromium' ? '' : `-${h.engine}`}.png`);

// The page at rest for a screenshot: at the top, the note faded.
async function atRest(tab) {
  await tab.evaluate(() => {
    document.getElementById('toast').classList.remove('shown');
    document.getElementById('build').scrollTop = 0;
    window.scrollTo(0, 0);
  });
  await new Promise((r) => setTimeout(r, 300));
}

// What breaks the rules among what is on screen now.
function faults(tab, width) {
  return tab.evaluate((w) => {
    const shown = (n) => { const r = n.getBoundingClientRect(); return r.width > 0 && r.height > 0 && getComputedStyle(n).visibility !== 'hidden'; };
    const out = [];
    if (document.documentElement.scrollWidth > w) out.push(`the page is ${document.documentElement.scrollWidth} px wide`);
    for (const n of document.querySelectorAll('button, select, input:not([type=radio]):not([type=file]), .file-row a')) {
      const seen = window.rostrixSeen(n);
      if (seen.startsWith('covered')) out.push(`${n.id || n.textContent.slice(0, 20)} is ${seen}`);
      if (seen !== 'shown') continue;
      const r = n.getBoundingClientRect();
      if (r.height < 44 - 0.5 || r.width < 44 - 0.5) out.push(`target ${n.id || n.textContent.slice(0, 20)} is ${r.width.toFixed(0)}×${r.height.toFixed(0)}`);
      if (r.right > w + 0.5) out.push(`${n.id || n.textContent.slice(0, 20)} runs off the side`);
    }
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const n = t.parentElement;
      if (!t.textContent.trim() || !shown(n) || n.closest('script, style, .skip')) continue;
      const size = parseFloat(getComputedStyle(n).fontSize);
      if (size < 14) out.push(`text “${t.textContent.trim().slice(0, 20)}” is ${size} px`);
    }
    // The composer's cells grow to show every unit on them; the others are square.
    for (const g of document.querySelectorAll('.grid:not(.composer)')) {
      if (!shown(g)) continue;
      for (const c of g.querySelectorAll('.cell')) {
        const r = c.getBoundingClientRect();
        if (Math.abs(r.width - r.height) > 1.5) { out.push(`a cell is ${r.width.toFixed(1)}×${r.height.toFixed(1)}`); break; }
      }
    }
    for (const p of document.querySelectorAll('pre.script')) {
      if (shown(p) && getComputedStyle(p).whiteSpace !== 'pre') out.push('a script wraps');
    }
    return [...new Set(out)];
  }, width);
}

async function buildSomething(tab, narrow) {
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  await h.addWholeTeam(tab, 'セーブ001_天空騎士団.sqd', '1. Dragoons');
  await h.placeByKeyboard(tab, 1, 3, 4);
  await h.placeByKeyboard(tab, 2, 2, 4);
  if (narrow) await h.press(tab, h.say('views.build'));
  await tab.select('#auto-name', '-a4');
  await h.press(tab, h.say('compose.add'));
}

for (const width of [1920, 1440, 768]) {
  test(`at ${width} px the files and the new save stand side by side, or the bar switches them`, async () => {
    const { tab, errors } = await h.openPage(browser, { width, height: 1000 });
    await h.loadFiles(tab, files);
    const wide = width >= 900;
    await buildSomething(tab, !wide);
    if (!wide) await h.press(tab, h.say('views.files'));
    assert.deepEqual(await faults(tab, width), []);
    if (wide) {
      // Cards fill the width of their file: the last card of a full row
      // ends where the row does.
      const gap = await tab.$eval('section.file .cards', (c) => c.getBoundingClientRect().right - c.lastElementChild.getBoundingClientRect().right);
      assert.ok(gap < 2, `${gap} px left empty beside the cards`);
      const panel = await tab.$eval('#build', (n) => n.getBoundingClientRect().left);
      assert.ok(panel > width / 2, 'the new save stands beside the files');
    }
    await atRest(tab);
    await tab.screenshot({ path: shot(`rostrix-page-${width}`) });
    if (!wide) {
      await h.press(tab, h.say('views.build'));
      assert.deepEqual(await faults(tab, width), []);
      await atRest(tab);
      await tab.screenshot({ path: shot(`rostrix-page-${width}-new-save`) });
    }
    assert.deepEqual(errors, []);
    await tab.close();
  });
}

test('at 375 px: one view at a time, a bar to switch, feedback when a team is added, every control named and reached by Tab', async () => {
  const { tab, errors } = await h.openPage(browser, { width: 375, height: 800 });
  await h.loadFiles(tab, files);
  assert.deepEqual(await faults(tab, 375), []);
  const views = async () => [await h.seen(tab, '#files'), await h.seen(tab, '#build'), await h.seen(tab, '#bar')];
  assert.deepEqual(await views(), ['shown', 'hidden', 'shown']);

  // Adding a team shows a note on screen, and the bar counts it.
  await h.addWholeTeam(tab, 'sky.sqd', '2. Scouts');
  assert.deepEqual(await h.shownTexts(tab, '#toast'), [h.say('add.done', { team: 'Scouts', file: 'sky.sqd', n: 0 })]);
  assert.ok(await tab.$eval('#toast', (n) => { const r = n.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; }), 'the note is on screen');
  const counts = h.say('bar.counts', { n: 5, teams: h.say('teams', { n: 1 }) });
  assert.ok((await h.shownTexts(tab, '#bar-counts')).join().startsWith(counts), counts);

  // A unit picked from the keyboard takes the player to the grid.
  await tab.focus('button.unit[data-file="2"][data-unit="0"]');
  await tab.keyboard.press('Enter');
  assert.deepEqual(await views(), ['hidden', 'shown', 'shown']);
  const cell = await tab.evaluate(() => { const r = document.activeElement.getBoundingClientRect(); return [document.activeElement.textContent, r.top >= 0 && r.bottom <= innerHeight]; });
  assert.deepEqual(cell, [h.say('compose.cell', { cell: 4 }), true]);
  assert.equal(await h.seen(tab, await tab.evaluateHandle(() => document.activeElement)), 'shown');
  await tab.keyboard.press('Enter');
  assert.deepEqual(await faults(tab, 375), []);

  // A unit picked with a tap: the bar names it, and New save opens at the grid.
  await h.press(tab, h.say('views.files'));
  await h.tap(tab, 'button.unit[data-file="0"][data-unit="1"]');
  assert.ok((await h.shownTexts(tab, '#bar-counts')).join().endsWith(h.say('bar.picked', { unit: '騎士団長' })));
  await h.press(tab, h.say('views.build'));
  assert.ok(await tab.$eval('#composer', (n) => { const r = n.getBoundingClientRect(); return r.top >= 0 && r.top < innerHeight; }), 'the grid is on screen');
  await h.tap(tab, '#composer .place[data-cell="0"]');

  // Tab visits every control of the view on screen (one stop per radio group).
  const wanted = await tab.$$eval('button, input, select, a[href], [tabindex="0"]', (list) => list.filter((n) => !n.disabled
    && n.getClientRects().length && !(n.type === 'radio' && !n.checked)).map((n, i) => { n.dataset.k = String(i); return String(i); }));
  const reached = new Set();
  await tab.evaluate(() => document.activeElement && document.activeElement.blur());
  for (let i = 0; i < wanted.length + 10; i++) {
    await tab.keyboard.press('Tab');
    const k = await tab.evaluate(() => document.activeElement && document.activeElement.dataset.k);
    if (k !== undefined && k !== null) reached.add(k);
  }
  assert.deepEqual(wanted.filter((k) => !reached.has(k)), [], 'controls Tab never reaches');
  await atRest(tab);
  await tab.screenshot({ path: shot('rostrix-page-375-new-save') });
  await h.press(tab, h.say('views.files'));
  await atRest(tab);
  await tab.screenshot({ path: shot('rostrix-page-375') });
  assert.deepEqual(errors, []);
  await tab.close();
});

test('at 375 px every control a screen reader meets in either view has a name', h.skipIn('firefox',
  'the browser\'s accessibility tree is read over Chromium\'s DevTools protocol; axe checks the names in both engines (a11y.test.js)'), async () => {
  const { tab } = await h.openPage(browser, { width: 375, height: 800 });
  await h.loadFiles(tab, files);
  await buildSomething(tab, true);
  const controls = new Set(['button', 'textbox', 'combobox', 'radio', 'checkbox', 'link', 'searchbox']);
  const session = await tab.createCDPSession();
  for (const view of [h.say('views.build'), h.say('views.files')]) {
    await h.press(tab, view);
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    const unnamed = nodes.filter((n) => !n.ignored && n.role && controls.has(n.role.value) && (!n.name || !String(n.name.value).trim()));
    assert.deepEqual(unnamed.map((n) => n.role.value), [], view);
  }
  await tab.close();
});

test('the skip links reach the file list, the composer and the download', async () => {
  for (const width of [1440, 375]) {
    const { tab } = await h.openPage(browser, { width, height: 800 });
    await h.loadSamples(tab);
    for (const [text, target] of [[h.say('skip.files'), 'file-nav'], [h.say('skip.composer'), 'compose-heading'], [h.say('skip.download'), 'output-heading']]) {
      await tab.evaluate(() => window.scrollTo(0, 0));
      const links = await tab.$$eval('.skip a', (n) => n.map((a) => a.textContent));
      await h.control(tab, 'link', text);
      await tab.focus('.skip a');
      for (let i = 0; i < links.indexOf(text); i++) await tab.keyboard.press('Tab');
      assert.equal(await tab.evaluate(() => document.activeElement.textContent), text);
      await tab.keyboard.press('Enter');
      const at = await tab.evaluate(() => { const r = document.activeElement.getBoundingClientRect(); return [document.activeElement.id, r.top >= -1 && r.top < innerHeight]; });
      assert.deepEqual(at, [target, true], `${width}: ${text}`);
      assert.equal(await h.seen(tab, `#${target}`), 'shown', `${width}: ${text}`);
    }
    await tab.close();
  }
});
