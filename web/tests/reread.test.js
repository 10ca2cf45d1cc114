// The page keeps each open file as the browser's File and reads it again
// when the new save first uses it: a file changed on disk since it was
// opened is not used, and the page says so in plain words; a file opened
// twice is still known by its bytes, which the page does not hold.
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

const teamTexts = (tab) => h.shownTexts(tab, '#team-list li .what');

test('a file changed on disk after it was opened is not used for the new save, and the page says so', async () => {
  const { tab, errors } = await h.openPage(browser, { width: 1440, height: 1600 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-reread-'));
  const sample = (s) => fs.readFileSync(path.join(h.samplesDir(), s));
  const kept = path.join(dir, 'kept.sqd');
  const changed = path.join(dir, 'changed.sqd');
  fs.writeFileSync(kept, h.variant(sample('knights.sqd'), 1));
  fs.writeFileSync(changed, h.variant(sample('sky.sqd'), 1));
  assert.equal((await h.loadFiles(tab, [kept, changed])).count, 2);

  // The player's game saves over the file: same size, other bytes, a later date.
  fs.writeFileSync(changed, h.variant(sample('sky.sqd'), 2));
  const later = new Date(Date.now() + 60000);
  fs.utimesSync(changed, later, later);

  const refusal = 'Not added: changed.sqd changed since it was opened: open it again to use it.';
  await h.addWholeTeam(tab, 'changed.sqd', '0. Wings');
  assert.deepEqual(await h.shownTexts(tab, '#file-1 .refused'), [refusal]);
  assert.deepEqual(await teamTexts(tab), []);
  // A unit of it is not placed in the composer either.
  await h.placeByMouse(tab, 1, 0, 4);
  assert.deepEqual(await h.shownTexts(tab, '#c-note'), ['Not added: changed.sqd changed since it was opened: open it again to use it.']);
  assert.deepEqual(await h.shownTexts(tab, '#composer .chip'), []);

  // The file left as it was is used as before.
  await h.addWholeTeam(tab, 'kept.sqd', '0. 円卓');
  assert.deepEqual(await h.shownTexts(tab, '#limits'), ['The new save: 1 team, 3 units.']);

  // Opened again, the changed file is a file of its own, and its teams are added.
  assert.equal((await h.loadFiles(tab, [changed])).count, 1);
  await h.addWholeTeam(tab, 'changed-2.sqd', '0. Wings');
  assert.equal((await teamTexts(tab)).length, 2);
  const { scripts } = await h.compareWithCommandLine(tab, browser.downloads,
    { 'kept.sqd': fs.readFileSync(kept), 'changed-2.sqd': fs.readFileSync(changed) });
  assert.equal(new TextDecoder().decode(scripts['new-team-script.txt']), 'kept.sqd\t0\nchanged-2.sqd\t0\n');
  assert.deepEqual(errors, []);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('a file opened again under another name, read from disk, is known by its bytes and not added again', async () => {
  const { tab } = await h.openPage(browser);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-again-'));
  const bytes = h.variant(fs.readFileSync(path.join(h.samplesDir(), 'ronin.sqd')), 3);
  // A copy of the same bytes, and a file that differs from it by a byte
  // (and its checksum).
  const given = { 'first.sqd': bytes, 'copy.sqd': bytes, 'other.sqd': h.variant(bytes, 90) };
  for (const [name, b] of Object.entries(given)) fs.writeFileSync(path.join(dir, name), b);
  assert.equal((await h.loadFiles(tab, [path.join(dir, 'first.sqd')])).count, 1);
  const loaded = await h.loadFiles(tab, ['copy.sqd', 'other.sqd', 'first.sqd'].map((n) => path.join(dir, n)));
  assert.deepEqual([loaded.count, loaded.again], [1, 2]);
  assert.deepEqual(await h.shownTexts(tab, '#open-note'), ['Already open, not added again: copy.sqd (open as first.sqd), first.sqd.']);
  assert.deepEqual(await h.shownTexts(tab, '.file-row .jump'), ['first.sqd', 'other.sqd']);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
