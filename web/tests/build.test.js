// New saves made on the page against the command line: the shown commands,
// run on the downloaded scripts, make the downloaded save byte for byte (the
// date stamps and the checksum excepted), for whole teams, composed ones,
// the two mixed, automatic names, and names beyond ASCII in UTF-8 scripts.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

let browser;
let downloads;
before(async () => {
  browser = await h.launch();
  downloads = browser.downloads;
});
after(async () => { if (browser) await browser.close(); });

const teamTexts = (tab) => h.shownTexts(tab, '#team-list li .what');
const radio = async (tab, name) => h.tap(tab, await h.control(tab, 'radio', name));
const AUTO = 'Name composed teams that have no name from their units';
const autoName = async (tab, option) => (await h.control(tab, 'combobox', AUTO)).select(option);

// [what, steps on the page, the commands shown]
const builds = [
  ['whole teams only: one -m run', async (tab) => {
    await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
    await h.addWholeTeam(tab, 'sky.sqd', '1. Dragoons');
  }, ['rostrix -u -o new.sqd -m new-team-script.txt']],
  ['composed teams only: one -b run', async (tab) => {
    await h.placeByMouse(tab, 0, 3, 4);
    await h.placeByMouse(tab, 2, 5, 4);          // shares cell 4: moved by column
    await radio(tab, 'within their column (-rv)');
    await h.press(tab, 'Add composed team');
  }, ['rostrix -u -rv -o new.sqd -b new-vek-script.txt']],
  ['whole and composed teams: -b for the composed, then -m for all in list order', async (tab) => {
    await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
    await h.placeByKeyboard(tab, 1, 2, 0);
    await h.placeByKeyboard(tab, 1, 5, 8);
    await h.press(tab, 'Add composed team');
    await h.addWholeTeam(tab, 'sky.sqd', '1. Dragoons');
    await h.addWholeTeam(tab, 'ronin.sqd', '1. Ashigaru');
  }, ['rostrix -u -rh -o new-composed.sqd -b new-vek-script.txt', 'rostrix -u -o new.sqd -m new-team-script.txt']],
];

for (const [what, steps, expected] of builds) {
  test(`build: ${what}`, async () => {
    const { tab, errors } = await h.openPage(browser, { height: 2400 });
    await h.loadSamples(tab);
    await steps(tab);
    assert.deepEqual(await h.commands(tab), expected);
    assert.equal(await h.seen(tab, await h.control(tab, 'button', expected.length > 1 ? 'Download the scripts' : 'Download the script')), 'shown');
    await h.compareWithCommandLine(tab, downloads);
    assert.deepEqual(errors, []);
    await tab.close();
  });
}

// Team j's record in a save, the unit records its slots name, and the
// places in the record that the writer fills anew: the date stamp, and the
// unit numbers, which count the units of the new file.
const TEAM_AT = (j) => 239350 + 832 * j;
const UNIT_AT = (u) => 6 + 6672 * u;
function teamRecord(save, j) {
  const rec = Buffer.from(save.subarray(TEAM_AT(j), TEAM_AT(j) + 832));
  const units = [0, 1, 2].map((k) => rec[688 + 48 * k]).map((u) => (u === 0xff ? null : Buffer.from(save.subarray(UNIT_AT(u), UNIT_AT(u) + 6672))));
  rec.fill(0, 800, 806);
  for (let k = 0; k < 3; k++) rec[688 + 48 * k] = 0;
  return { rec, units };
}

test('build: in a mixed build every whole team is its source\'s record, byte for byte but for the date', async () => {
  const { tab } = await h.openPage(browser, { height: 2400 });
  await h.loadSamples(tab);
  await h.placeByMouse(tab, 2, 0, 4);
  await h.press(tab, 'Add composed team');
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  await h.addWholeTeam(tab, 'ronin.sqd', '4. (no name)');
  await h.addWholeTeam(tab, 'knights.sqd', '3. 魔法隊');
  const { save } = await h.compareWithCommandLine(tab, downloads);
  const source = (f) => fs.readFileSync(path.join(h.samplesDir(), f));
  for (const [j, file, t] of [[1, 'knights.sqd', 0], [2, 'ronin.sqd', 4], [3, 'knights.sqd', 3]]) {
    const mine = teamRecord(save, j);
    const theirs = teamRecord(source(file), t);
    assert.equal(h.firstDifference(mine.rec, theirs.rec), -1, `team ${j}: ${file} team ${t}`);
    assert.deepEqual(mine.units, theirs.units, `team ${j}: the units of ${file} team ${t}`);
  }
  await tab.close();
});

test('build: an automatic name is chosen once, shown, written into the script and made again by the commands', async () => {
  const { tab } = await h.openPage(browser, { height: 2400 });
  await h.loadSamples(tab);
  // Percival, 魔術師マーリン and 侍大将: a Latin name, long Japanese ones.
  await h.placeByMouse(tab, 0, 4, 3);
  await h.placeByMouse(tab, 0, 5, 4);
  await h.placeByMouse(tab, 1, 3, 5);
  await h.press(tab, 'Add composed team');
  await h.addWholeTeam(tab, 'sky.sqd', '1. Dragoons');
  const pieces = { '-a4': ['Percival', '魔術師マ', '侍大将'], '-a3': ['Perciv', '魔術師', '侍大将'], '-a2': ['Perc', '魔術', '侍大'] };
  for (const [option, want] of Object.entries(pieces)) {
    await autoName(tab, option);
    const [shown] = await teamTexts(tab);
    const name = shown.replace(/ \(automatic\).*$/, '');
    assert.ok(want.every((p) => name.includes(p)) && name.length === want.join('').length, `${option}: ${name}`);
    // Moving the teams about keeps the name.
    await h.press(tab, 'Move team 0 down');
    await h.press(tab, 'Move team 1 up');
    assert.equal((await h.shownTexts(tab, '#preview .card h4'))[0], `0. ${name}`);
    const { scripts } = await h.compareWithCommandLine(tab, downloads);
    assert.match(scripts['new-vek-script.txt'].toString('utf8'), new RegExp(`^-\\t${name}\\t`), option);
    assert.doesNotMatch((await h.commands(tab)).join(' '), /-a\d/, 'the name is in the script, so no option is needed');
  }
  // The whole team is not renamed, and no name is left without the option.
  assert.match((await teamTexts(tab))[1], /^Dragoons/);
  await autoName(tab, '');
  assert.match((await teamTexts(tab))[0], /^\(no name\)/);
  await tab.close();
});

test('build: an automatic name from a unit name holding a byte that is no Shift_JIS is written as the page shows it, and the commands make the same save', async () => {
  const { tab } = await h.openPage(browser, { height: 2400 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-odd-'));
  const odd = h.withUnitName(fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')), 0, Buffer.from('\xfdFalcon', 'latin1'));
  fs.writeFileSync(path.join(dir, 'odd.sqd'), odd);
  await h.loadFiles(tab, [path.join(dir, 'odd.sqd')]);
  await h.addWholeTeam(tab, 'odd.sqd', '0. Wings');
  await h.placeByMouse(tab, 0, 0, 4);
  await autoName(tab, '-a4');
  await h.press(tab, 'Add composed team');
  const [, composed] = await teamTexts(tab);
  assert.match(composed, /^\\xFDFalcon \(automatic\) \(default player\): slot 0 \\xFDFalcon on cell 4$/);
  const { scripts } = await h.compareWithCommandLine(tab, downloads, { 'odd.sqd': odd });
  assert.match(scripts['new-vek-script.txt'].toString('utf8'), /^-\t\\xFDFalcon\t/);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

// The team name column of each team `rostrix -u -l` lists for `save`.
function listedNames(save) {
  const dir = h.scratchDir({ 'listed.sqd': save });
  const out = Buffer.from(h.runNative(dir, ['-u', '-l', 'listed.sqd']).stdout).toString('utf8');
  fs.rmSync(dir, { recursive: true });
  return out.split('\n').filter(Boolean).map((line) => line.split('\t')[9]);
}

test('build: the automatic name shown is the name the save gets when a unit\'s name begins with “-”', async () => {
  const { tab } = await h.openPage(browser, { height: 2400 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-dash-'));
  const dash = h.withUnitName(fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')), 0, '-Falcon');
  fs.writeFileSync(path.join(dir, 'dash.sqd'), dash);
  await h.loadFiles(tab, [path.join(dir, 'dash.sqd')]);
  await autoName(tab, '-a4');
  // The tool draws from a generator started from the clock's second, so
  // the page's clock is set: the draws are then the same on every run. At
  // the first of these seconds the first name drawn for the team of three
  // begins with “-Falcon”; at the second, it does not.
  const seconds = [1700000000, 1700000001];
  const cases = [
    // the units placed [unit, cell], whether the team gets an automatic name
    [[[0, 4]], false],                    // every name drawn begins with “-”
    [[[0, 3], [1, 4], [2, 5]], true],     // a name is drawn that does not
  ];
  for (const [units, named] of cases) {
    for (const second of seconds) {
      const what = `units ${units.map(([u]) => u).join(', ')} at ${second}`;
      await tab.evaluate((t) => { Date.now = () => t; }, second * 1000);
      for (const [unit, cell] of units) await h.placeByMouse(tab, 0, unit, cell);
      await h.press(tab, 'Add composed team');
      const [shown] = await teamTexts(tab);
      const { save } = await h.compareWithCommandLine(tab, downloads, { 'dash.sqd': dash });
      const [listed] = listedNames(save);
      assert.equal(listed.length > 0, named, `${what}: “${listed}”, shown as ${shown}`);
      if (named) assert.ok(shown.startsWith(`${listed} (automatic) (`), `${what}: the save gets “${listed}”, the page shows ${shown}`);
      else assert.match(shown, /^\(no name: rostrix draws no automatic name for it that a script keeps\) \(/, what);
      await h.press(tab, 'Remove team 0');
    }
  }
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('build: scripts are UTF-8 text for either system, any file name included; the commands carry -u, quoted for cmd or sh', async () => {
  const { tab } = await h.openPage(browser, { height: 2400 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-names-'));
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
  const ronin = fs.readFileSync(path.join(h.samplesDir(), 'ronin.sqd'));
  // A name Shift_JIS can write, and one it cannot.
  fs.writeFileSync(path.join(dir, 'セーブ001_sky.sqd'), sky);
  fs.writeFileSync(path.join(dir, 'café☃.sqd'), ronin);
  await h.loadFiles(tab, [path.join(dir, 'セーブ001_sky.sqd'), path.join(dir, 'café☃.sqd')]);
  await radio(tab, 'Windows (cmd)');
  await h.addWholeTeam(tab, 'セーブ001_sky.sqd', '1. Dragoons');
  await h.placeByMouse(tab, 0, 0, 4);
  await h.placeByMouse(tab, 1, 2, 0);
  await tab.type('#c-player', 'プレイヤー一号');
  await tab.type('#c-name', '混成 部隊');
  await h.press(tab, 'Add composed team');
  await tab.$eval('#out-name', (n) => { n.value = 'my team.sqd'; n.dispatchEvent(new Event('input')); n.dispatchEvent(new Event('change')); });
  assert.deepEqual(await h.commands(tab), ['rostrix -u -rh -o "my team-composed.sqd" -b "my team-vek-script.txt"', 'rostrix -u -o "my team.sqd" -m "my team-team-script.txt"']);

  for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
  await h.press(tab, 'Download the save');
  const save = await h.waitForFile(path.join(downloads, 'my team.sqd'), h.SAVE_SIZE);
  await h.press(tab, 'Download the scripts');
  const vek = await h.waitForFile(path.join(downloads, 'my team-vek-script.txt'));
  const team = await h.waitForFile(path.join(downloads, 'my team-team-script.txt'));
  assert.equal(team.toString('utf8'), 'セーブ001_sky.sqd\t1\nmy team-composed.sqd\t0\n');
  assert.equal(vek.toString('utf8'), 'プレイヤー一号\t混成 部隊\tセーブ001_sky.sqd\t0\t4\tcafé☃.sqd\t2\t0\n');
  // The same scripts for sh; only the quoting differs.
  await radio(tab, 'Linux or macOS (sh)');
  assert.deepEqual(await h.commands(tab), ["rostrix -u -rh -o 'my team-composed.sqd' -b 'my team-vek-script.txt'", "rostrix -u -o 'my team.sqd' -m 'my team-team-script.txt'"]);
  const again = await h.compareWithCommandLine(tab, downloads, { 'セーブ001_sky.sqd': sky, 'café☃.sqd': ronin });
  assert.ok(again.scripts['my team-vek-script.txt'].equals(vek) && again.scripts['my team-team-script.txt'].equals(team));
  assert.equal(h.firstDifference(h.withDatesOf(save, again.made), again.made), -1);
  // The names went into the save in Shift_JIS: rostrix -u lists them as typed.
  const listed = h.scratchDir({ 'my team.sqd': save });
  assert.match(Buffer.from(h.runNative(listed, ['-u', '-l', 'my team.sqd']).stdout).toString('utf8'), /\tプレイヤー一号\t混成 部隊\t/);
  fs.rmSync(listed, { recursive: true });
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});

test('build: a save name the commands cannot use is refused before anything is made', async () => {
  const { tab } = await h.openPage(browser);
  await h.loadSamples(tab);
  // Saves whose names a save name, or a script's, may meet on Windows or
  // macOS, which ignore case and how an accent is composed.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-clash-'));
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
  const open = ['New.sqd', 'café.sqd', 'straße.sqd', 'Iğdır.sqd', 'ＡＢ.sqd', 'Mine-Team-Script.TXT'];
  open.forEach((name, i) => fs.writeFileSync(path.join(dir, name), h.variant(sky, i)));
  await h.loadFiles(tab, open.map((name) => path.join(dir, name)));
  await h.addWholeTeam(tab, 'knights.sqd', '0. 円卓');
  await h.placeByMouse(tab, 2, 0, 4);
  await h.press(tab, 'Add composed team');
  const openFile = (name) => new RegExp(`^“${name.replace(/\./g, '\\.')}” is the name of an open file: the command would overwrite it\\.$`);
  const cases = [
    // save name, the note (null: accepted)
    ['sky.sqd', /“sky\.sqd” is the name of an open file/],
    ['-o.sqd', /not beginning with “-”/],
    ['a/b.sqd', /without “\/”/],
    ['', /Give a file name/],
    ['team 2.sqd', null],
    // Case, as Windows and macOS ignore it; the note names the open file.
    ['new.sqd', openFile('New.sqd')],
    ['NEW.SQD', openFile('New.sqd')],
    ['New.sqd.', openFile('New.sqd')],              // Windows drops the dot at the end
    ['ａｂ.sqd', openFile('ＡＢ.sqd')],               // full-width letters have cases too
    ['ab.sqd', null],                               // but are not ASCII ones
    // An accent composed or not, as macOS takes them alike.
    ['cafe\u0301.sqd', openFile('café.sqd')],
    ['CAFE\u0301.SQD', openFile('café.sqd')],
    // "ß" may be "ss" on macOS, whose folding may be the full one; the
    // dotless "ı" is an "i" on neither system.
    ['strasse.sqd', openFile('straße.sqd')],
    ['STRASSE.SQD', openFile('straße.sqd')],
    ['iğdır.sqd', openFile('Iğdır.sqd')],
    ['ığdır.sqd', null],
    // The save's name is free, its team-script's is not.
    ['mine.sqd', openFile('Mine-Team-Script.TXT')],
  ];
  for (const [name, note] of cases) {
    await tab.$eval('#out-name', (n, v) => { n.value = v; n.dispatchEvent(new Event('input')); n.dispatchEvent(new Event('change')); }, name);
    const shown = (await h.shownTexts(tab, '#out-name-note')).join('');
    const refusal = (await h.shownTexts(tab, '#refusal')).join('');
    const disabled = await tab.$eval('#dl-save', (n) => n.disabled);
    const commands = await h.shownTexts(tab, '#commands code');
    if (note) {
      assert.match(shown, note, name);
      assert.equal(refusal, `Nothing to download: ${shown}`, name);
      assert.ok(disabled, name);
      // Nor a command that would write over the file.
      assert.deepEqual(commands, [], name);
      assert.match((await h.shownTexts(tab, '#commands .note')).join(), /^No command: /, name);
    } else {
      assert.deepEqual([shown, refusal, disabled], ['', '', false], name);
      assert.ok(commands.length > 0, name);
    }
  }
  // A player who clicks Download the save all the same gets nothing.
  await tab.$eval('#out-name', (n) => { n.value = 'new.sqd'; n.dispatchEvent(new Event('input')); n.dispatchEvent(new Event('change')); });
  for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
  await h.press(tab, 'Download the save');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.deepEqual(fs.readdirSync(downloads), []);
  fs.rmSync(dir, { recursive: true });
  await tab.close();
});
