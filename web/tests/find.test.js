// Finding a save among the open files with the filter, as a player types
// into it: by file name, player, team and unit names, whatever the case and
// the width of the letters (as a Japanese input method types them).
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

// A sound save like `bytes` whose player is `name` (the player's field holds
// 28 bytes from 237062; the checksum is summed again).
function withPlayer(bytes, name) {
  const out = Buffer.from(bytes);
  out.fill(0, 237062, 237062 + 28);
  out.write(name, 237062, 'latin1');
  let sum = 0;
  for (let i = 0; i < 253078; i++) sum += out[i];
  out.writeUInt32LE(sum >>> 0, 253078);
  return out;
}

test('the filter finds files by name, player, team and unit, ignoring case and width; the rows show player and teams', async () => {
  const { tab, errors } = await h.openPage(browser, { width: 1440, height: 900 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-find-'));
  const sample = (s) => fs.readFileSync(path.join(h.samplesDir(), s));
  const given = [['knights.sqd', sample('knights.sqd')], ['ronin.sqd', sample('ronin.sqd')], ['sky.sqd', sample('sky.sqd')],
    ['save12_p12.sqd', h.variant(sample('sky.sqd'), 1)], ['archive.sqd', withPlayer(sample('sky.sqd'), 'Xenia')]];
  for (const [name, bytes] of given) fs.writeFileSync(path.join(dir, name), bytes);
  await h.loadFiles(tab, given.map(([name]) => path.join(dir, name)));
  const names = given.map(([name]) => name);

  const rows = await tab.$$eval('.file-row', (list) => list.filter((r) => window.rostrixSeen(r) === 'shown')
    .map((r) => [...r.querySelectorAll('.jump, .row-player, .verdict')].map((n) => n.textContent).join(' | ')));
  assert.deepEqual(rows, ['knights.sqd | player アーサー | save file · 3 teams', 'ronin.sqd | player ムサシ | save file · 3 teams',
    'sky.sqd | player Skyler | save file · 3 teams', 'save12_p12.sqd | player Skyler | save file · 3 teams',
    'archive.sqd | player Xenia | save file · 3 teams']);

  const count = await tab.$('#filter-count');
  assert.ok(await count.evaluate((n) => Boolean(n.closest('[aria-live], [role=status]'))), 'the count is in a live region');
  const filter = (text) => h.filterFiles(tab, text);
  const cases = [
    // typed, the files found
    ['Xenia', ['archive.sqd']],
    ['XENIA', ['archive.sqd']],
    ['ｘｅｎｉａ', ['archive.sqd']],            // full-width Latin
    ['ｐ１２', ['save12_p12.sqd']],             // full-width, as an input method types it
    ['ﾑｻｼ', ['ronin.sqd']],                    // half-width kana: the player ムサシ
    ['skyler', ['sky.sqd', 'save12_p12.sqd', 'archive.sqd']],  // the file's player, or its teams'
    ['ｌａｎｃｅｌｏｔ', ['knights.sqd']],        // a unit
    ['nobody', []],
    ['', names],
  ];
  for (const [text, want] of cases) {
    const found = await filter(text);
    const said = text ? `${want.length} of ${names.length} files match.` : `${names.length} files open.`;
    assert.deepEqual(found, { rows: want, files: want, count: said }, text);
  }
  // Within a file found by a unit, only the cards that hold it.
  await filter('ｌａｎｃｅｌｏｔ');
  assert.deepEqual(await h.shownTexts(tab, '#file-0 .card h4'), ['0. 円卓', '1. Vanguard']);
  await filter('');
  assert.deepEqual(await h.shownTexts(tab, '#file-0 .card h4'), ['0. 円卓', '1. Vanguard', '3. 魔法隊']);
  assert.deepEqual(errors, []);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
