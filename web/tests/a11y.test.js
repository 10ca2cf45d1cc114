// The page checked by axe-core, as a screen reader or keyboard user meets it:
// empty, with 40 files open, and with a new save under way, each at 375 and
// 1440 px and in each view a narrow screen has, in the language the browser
// asks for (its lang rules included). No rule of impact serious or critical
// may fail.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let browser;
let files;
let dir;
before(async () => {
  browser = await h.launch();
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-a11y-'));
  files = [];
  for (let i = 0; i < 40; i++) {
    const sample = h.samples[i % 3];
    const file = path.join(dir, `${String(i).padStart(2, '0')}-${sample}`);
    fs.writeFileSync(file, h.variant(fs.readFileSync(path.join(h.samplesDir(), sample)), i));
    files.push(file);
  }
  // One damaged file, whose notes and refused team are checked too.
  const damaged = Buffer.from(fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')));
  damaged[100] ^= 0xff;
  files[39] = path.join(dir, '39-damaged.sqd');
  fs.writeFileSync(files[39], damaged);
});
after(async () => {
  if (browser) await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// The serious and critical faults axe finds on the page as it stands, each
// with the first few places it finds it.
async function axeFaults(tab) {
  if (!(await tab.evaluate(() => typeof window.axe === 'object'))) await tab.evaluate(AXE);
  const violations = await tab.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`) })));
  return violations.filter((v) => ['serious', 'critical'].includes(v.impact))
    .map((v) => `${v.id} (${v.impact}): ${v.help}\n    ${v.nodes.slice(0, 4).join('\n    ')}`);
}

// axe at each view the page has at `width`: the files, and on a narrow
// screen the new save too.
async function checkViews(tab, width, what) {
  const views = width < 900 ? [h.say('views.files'), h.say('views.build')] : [null];
  for (const view of views) {
    if (view) await h.press(tab, view);
    await tab.evaluate(() => window.scrollTo(0, 0));
    assert.deepEqual(await axeFaults(tab), [], `${what} at ${width} px${view ? `, view ${view}` : ''}`);
  }
}

for (const width of [375, 1440]) {
  test(`axe at ${width} px: the empty page, 40 files open, and a new save under way`, async () => {
    const { tab, errors } = await h.openPage(browser, { width, height: 900 });
    await checkViews(tab, width, 'the empty page');

    assert.equal((await h.loadFiles(tab, files)).count, 40);
    await checkViews(tab, width, '40 files open');

    // Under way: whole teams and a composed one in the list, a unit on the
    // composer's grid and another picked, a refused team, a name the tool
    // would not keep, and the commands and scripts shown.
    if (width < 900) await h.press(tab, h.say('views.files'));
    await h.addWholeTeam(tab, '00-knights.sqd', '0. 円卓');
    await h.addWholeTeam(tab, '01-ronin.sqd', '1. Ashigaru');
    // The last file's cards are drawn once it is near the screen.
    await h.tap(tab, await h.control(tab, 'link', '39-damaged.sqd'));
    await h.addWholeTeam(tab, '39-damaged.sqd', '0. Wings');
    // On a narrow screen the player switches views between a unit and its cell.
    const view = async (name) => { if (width < 900) await h.press(tab, name); };
    const pick = async (file, unit) => {
      await view(h.say('views.files'));
      await h.tap(tab, `button.unit[data-file="${file}"][data-unit="${unit}"]`);
      await view(h.say('views.build'));
    };
    await pick(2, 0);
    await h.tap(tab, '#composer .place[data-cell="4"]');
    await h.press(tab, h.say('compose.add'));
    await pick(0, 1);
    await h.tap(tab, '#composer .place[data-cell="3"]');
    await pick(1, 0);
    await tab.$eval('#c-name', (n) => { n.value = '😀'; n.dispatchEvent(new Event('input')); });
    await (await h.control(tab, 'combobox', h.say('options.auto'))).select('-a4');
    await checkViews(tab, width, 'a new save under way');
    // The screenshot the documentation shows (Chromium's): 40 files open and
    // a new save under way, at rest at the top.
    if (width < 900) await h.press(tab, h.say('views.files'));
    await tab.evaluate(() => {
      document.getElementById('toast').classList.remove('shown');
      document.getElementById('build').scrollTop = 0;
      document.getElementById('file-rows').scrollTop = 0;
      window.scrollTo(0, 0);
    });
    await new Promise((r) => setTimeout(r, 300));
    const suffix = `${h.engine === 'chromium' ? '' : `-${h.engine}`}${h.lang === 'en' ? '' : `-${h.lang}`}`;
    await tab.screenshot({ path: path.join(h.outDir(), `rostrix-page-40-files-${width}${suffix}.png`) });
    assert.deepEqual(errors, []);
    await tab.close();
  });
}
