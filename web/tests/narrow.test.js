// The page on a phone, 375 px wide, with long names and a long command:
// nothing wraps inside a word that fits its line, the note at the foot never
// hides a control, and each command can be copied.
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

// The words (runs without a space) of the names and commands on screen that
// are drawn on more than one line though they fit one line of their box:
// "Knight6/2" where "Knight62" fits.
function splitWords(tab) {
  return tab.evaluate(() => {
    const out = [];
    const names = '.file-row .jump, .row-player, .file h3, .card h4, .card .who, .unit, .chip, #team-list .what, #commands code, .damage li';
    for (const n of document.querySelectorAll(names)) {
      if (!n.getClientRects().length) continue;
      let box = n;
      while (getComputedStyle(box).display === 'inline' && box.parentElement) box = box.parentElement;
      const style = getComputedStyle(box);
      const room = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const walker = document.createTreeWalker(n, NodeFilter.SHOW_TEXT);
      for (let t = walker.nextNode(); t; t = walker.nextNode()) {
        for (const m of t.data.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(t, m.index);
          range.setEnd(t, m.index + m[0].length);
          const boxes = [...range.getClientRects()].filter((b) => b.width > 0);
          const wide = boxes.reduce((sum, b) => sum + b.width, 0);
          if (boxes.some((b) => b.top >= boxes[0].bottom - 1) && wide <= room + 0.5) out.push(`“${m[0]}” in ${n.tagName.toLowerCase()}.${n.className}`);
        }
      }
    }
    return out;
  });
}

// The controls and labels of the view on screen that a player cannot see
// when scrolling down brings them to the foot of the screen, the note shown.
function hiddenAtTheFoot(tab) {
  return tab.evaluate(() => {
    document.getElementById('toast').classList.add('shown');
    const out = [];
    const all = document.querySelectorAll('button, input:not([type=radio]):not([type=file]), select, label, .file-row a');
    for (const n of all) {
      if (!n.getClientRects().length || n.closest('#bar')) continue;
      n.scrollIntoView({ block: 'end' });
      // Seen when the middle of one of its line boxes is its own.
      const hits = [...n.getClientRects()].map((r) => document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
      if (!hits.some((at) => at && (at === n || n.contains(at)))) {
        out.push(`${n.id || n.textContent.trim().slice(0, 24)} under ${hits.map((at) => (at ? at.id || at.tagName : 'nothing')).join()}`);
      }
    }
    return out;
  });
}

test('at 375 px: no word split that fits its line, nothing under the note, the bar on one line, commands copied', async () => {
  const { tab, errors } = await h.openPage(browser, { width: 375, height: 800 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-narrow-'));
  const files = h.samples.map((s) => path.join(h.samplesDir(), s));
  for (const [name, s, n] of [['guild archive backup 2026-12-12 Knight62 セーブ001.sqd', 'sky.sqd', 1], ['魔術師マーリンの冒険 second save.sqd', 'knights.sqd', 2]]) {
    files.push(path.join(dir, name));
    fs.writeFileSync(files[files.length - 1], h.variant(fs.readFileSync(path.join(h.samplesDir(), s)), n));
  }
  await h.loadFiles(tab, files);
  await h.addWholeTeam(tab, 'sky.sqd', '2. Scouts');
  await h.placeByKeyboard(tab, 0, 1, 4);
  await h.press(tab, 'Files');
  await h.placeByKeyboard(tab, 3, 0, 4);
  await h.press(tab, 'New save');
  await h.press(tab, 'Add composed team');
  const out = await h.control(tab, 'textbox', 'Save file name');
  await out.click({ count: 3 });
  await out.type('our guild teams for the winter event of 2026 with every knight.sqd');
  await tab.keyboard.press('Tab');
  assert.equal((await h.commands(tab)).length, 2);

  for (const view of ['New save', 'Files']) {
    await h.press(tab, view);
    assert.deepEqual(await splitWords(tab), [], view);
    assert.deepEqual(await hiddenAtTheFoot(tab), [], view);
    assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), `${view}: no sideways scrolling`);
  }
  // The bar's buttons each on one line.
  assert.deepEqual(await tab.$$eval('#bar button', (list) => list.map((b) => {
    const range = document.createRange();
    range.selectNodeContents(b);
    const boxes = [...range.getClientRects()].filter((r) => r.width > 0);
    return [b.textContent, boxes.every((r) => Math.abs(r.top - boxes[0].top) < 2)];
  })), [['Files', true], ['New save', true]]);

  // Copy puts the command, as shown, on the clipboard.
  await h.press(tab, 'New save');
  await tab.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text) => { window.copied = text; } } });
  });
  await h.press(tab, 'Copy command 2');
  assert.deepEqual([await tab.evaluate(() => window.copied), await h.shownTexts(tab, '#toast')],
    [(await h.commands(tab))[1], ['Copied the command.']]);
  assert.deepEqual(errors, []);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
