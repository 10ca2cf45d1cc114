// The page's two languages: it speaks the one the browser prefers, a switch
// in its header changes it without losing the open files or the new save,
// the choice outlives a reload, and the Japanese page shows no English word
// of its own (file names, names from the saves, commands, scripts and the
// tool's own text aside).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

const other = h.lang === 'ja' ? 'en' : 'ja';
const switchName = { ja: '日本語', en: 'English' };

// The English words of the page's own: every word of three letters or more
// in the English catalogue, but those the Japanese one uses too (rostrix,
// Shift_JIS, Windows, the options) and those of the names in the samples.
function englishWords() {
  const text = (c) => Object.values(c).flatMap((m) => (typeof m === 'string' ? [m] : Object.values(m))).join(' ').replace(/\{\w+\}/g, ' ');
  const words = (s) => new Set((s.match(/[A-Za-z][A-Za-z']+[A-Za-z]/g) || []).map((w) => w.toLowerCase()));
  const japanese = words(text(h.catalogues.ja));
  return [...words(text(h.catalogues.en))].filter((w) => !japanese.has(w));
}

// What a player reads or hears of the page, in either view: its text, each
// piece apart (but for file names, commands, scripts and the tool's own
// words, which stay as they are), and every element's accessible name,
// title and placeholder.
const pageWords = (tab) => tab.evaluate(() => {
  const clone = document.body.cloneNode(true);
  for (const n of clone.querySelectorAll('code, pre:not(#messages), #commands, #scripts, .jump, section.file h3, #languages, script, style')) n.remove();
  const said = [document.title];
  const walk = document.createTreeWalker(clone, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) said.push(n.textContent);
  for (const n of document.querySelectorAll('[aria-label], [title], [placeholder]')) {
    if (n.closest('#languages')) continue;
    said.push(n.getAttribute('aria-label') || '', n.getAttribute('title') || '', n.getAttribute('placeholder') || '');
  }
  return said.join('\n');
});

// A save file that is damaged: its reasons are among what is shown.
const damaged = () => {
  const dir = h.scratchDir();
  const fs = require('fs');
  const path = require('path');
  fs.writeFileSync(path.join(dir, 'notes.sqd'), 'My team list\n');
  return path.join(dir, 'notes.sqd');
};

// Puts the page to work: the samples and a damaged file open, a whole team
// added, a unit on the composer's grid, picked, and a note on screen.
async function work(tab, language = h.lang) {
  await h.loadFiles(tab, [...h.samples.map((s) => require('path').join(h.samplesDir(), s)), damaged()]);
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓', language);
  const [unit, name] = await tab.$eval('section.file[data-file="2"] button.unit', (n) => [Number(n.dataset.unit), n.textContent]);
  await h.placeByMouse(tab, 2, unit, 4);
  return name;
}

// What the page holds: the open files, the new save's teams and grid, the
// output name, the commands.
const holding = (tab) => tab.evaluate(() => ({
  files: [...document.querySelectorAll('.file-row')].map((r) => r.dataset.file),
  teams: document.querySelectorAll('#team-list li').length,
  grid: [...document.querySelectorAll('#composer .chip')].map((c) => `${c.dataset.file}:${c.dataset.unit}`),
  out: /** @type {HTMLInputElement} */ (document.getElementById('out-name')).value,
  commands: [...document.querySelectorAll('#commands code')].map((c) => c.textContent),
}));

test('the page speaks the browser\'s language, and says so', async () => {
  const { tab, errors } = await h.openPage(browser);
  assert.equal(await tab.$eval('html', (n) => n.lang), h.lang);
  assert.equal(await tab.title(), h.say('page.title'));
  assert.equal(await tab.$eval('#files-heading', (n) => n.textContent), h.say('files.heading'));
  assert.deepEqual(await tab.$$eval('#languages button', (l) => l.map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
    [['日本語', String(h.lang === 'ja')], ['English', String(h.lang === 'en')]]);
  assert.deepEqual(errors, []);
  await tab.close();
});

test('switching keeps the open files and the new save; the page opens in the language chosen next time', async () => {
  const { tab, errors } = await h.openPage(browser);
  const placed = await work(tab);
  const before = await holding(tab);
  assert.equal(before.teams, 1);
  assert.equal(before.grid.length, 1);
  // The switch is reached and pressed from the keyboard.
  await tab.focus('#languages button[data-language="' + other + '"]');
  await tab.keyboard.press('Enter');
  assert.equal(await tab.$eval('html', (n) => n.lang), other);
  assert.deepEqual(await holding(tab), before);
  assert.equal(await tab.$eval('#build-heading', (n) => n.textContent), h.say('build.heading', {}, other));
  assert.equal(await tab.$eval('#limits', (n) => n.textContent),
    h.say('build.made', { teams: h.say('teams', { n: 1 }, other), units: h.say('units', { n: 3 }, other) }, other));
  assert.deepEqual(await h.shownTexts(tab, '#picked'), [h.say('compose.noPick', {}, other)]);
  // Undo names the step made before the switch in the words after it.
  await h.press(tab, h.say('build.undo', {}, other));
  assert.deepEqual(await h.shownTexts(tab, '#toast'), [h.say('undone', { step: h.say('step.placed', { unit: placed, cell: 4 }, other) }, other)]);
  assert.deepEqual(errors, []);
  await tab.close();
  // Opened again from file://, the page speaks the language chosen.
  const { tab: again, errors: errorsAgain } = await h.openPage(browser);
  assert.equal(await again.$eval('html', (n) => n.lang), other);
  assert.equal(await again.title(), h.say('page.title', {}, other));
  assert.equal(await again.$eval('#no-files', (n) => n.textContent), h.say('files.none', {}, other));
  // Back as it was, for the next test.
  await h.press(again, switchName[h.lang]);
  assert.equal(await again.$eval('html', (n) => n.lang), h.lang);
  assert.deepEqual(errorsAgain, []);
  await again.close();
});

test('the Japanese page shows and speaks no English word of its own', async () => {
  const { tab, errors } = await h.openPage(browser);
  if (h.lang !== 'ja') await h.press(tab, '日本語');
  await work(tab, 'ja');
  // A unit picked too.
  await tab.click('section.file[data-file="1"] button.unit');
  const english = englishWords();
  // File names (the new save's and its scripts' among them) stay as they are.
  const found = (text) => {
    const said = text.replace(/[^\s「」“”（）()、:]+\.(sqd|txt)/gi, ' ');
    return english.filter((w) => new RegExp(`(^|[^A-Za-z])${w}([^A-Za-z]|$)`, 'i').test(said));
  };
  assert.deepEqual(found(await pageWords(tab)), []);
  assert.deepEqual(errors, []);
  await tab.close();
});
