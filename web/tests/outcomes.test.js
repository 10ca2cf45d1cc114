// What each run says it made, through the page's hook (window.rostrix.run):
// the exact messages, the exit status and what became of the output, for the
// runs that make no save, those that leave lines out, a listing that could
// not read a file and check lines that a name cannot forge.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const sample = (name) => fs.readFileSync(path.join(h.samplesDir(), name));
const sources = () => ({ 'sky.sqd': sample('sky.sqd'), 'knights.sqd': sample('knights.sqd') });
const failedOpen = (p) => `fail to open ${p} : No such file or directory\n`;
const skipped = (n, reason) => `skipped line ${n}: ${reason}\n`;
const NO_SAVE = 'no team data!\n';

// Eleven vek-script lines of three units: the 32 units of sky.sqd, then a
// 33rd from knights.sqd.
function thirtyThreeUnits() {
  let script = '';
  for (let first = 0; first < 33; first += 3) {
    script += '-\t-';
    for (let i = first; i < first + 3; i++) {
      script += i < 32 ? `\tsky.sqd\t${i}` : '\tknights.sqd\t0';
      script += `\t${i - first}`;
    }
    script += '\n';
  }
  return script;
}

// [name, argv, script, messages, status, the teams of the save made (as
// "-l out.sqd | cut -f 2,10" shows them) or null when none is]
const rows = [
  ['an empty script', ['-o', 'out.sqd', '-m', 's.txt'], '', NO_SAVE, 1, null],
  ['only comments', ['-o', 'out.sqd', '-m', 's.txt'], '# teams\n\n#sky.sqd\t0\n', NO_SAVE, 1, null],
  ['every source missing', ['-o', 'out.sqd', '-m', 's.txt'], 'gone.sqd\t0\nlost.sqd\t1\n',
    failedOpen('gone.sqd') + skipped(1, 'gone.sqd could not be read') + failedOpen('lost.sqd')
      + skipped(2, 'lost.sqd could not be read') + NO_SAVE, 1, null],
  ['every source of a vek-script missing', ['-o', 'out.sqd', '-b', 's.txt'], '-\t-\tgone.sqd\t0\t4\n',
    failedOpen('gone.sqd') + skipped(1, 'gone.sqd could not be read') + NO_SAVE, 1, null],
  ['17 teams', ['-o', 'out.sqd', '-m', 's.txt'], 'sky.sqd\t0\n'.repeat(17),
    `Too many Team or VEK data!\nTask aborted.\n${NO_SAVE}`, 1, null],
  ['33 units', ['-o', 'out.sqd', '-b', 's.txt'], thirtyThreeUnits(), `Too many VEK data!\nTask aborted.\n${NO_SAVE}`, 1, null],
  ['one of three sources missing', ['-o', 'out.sqd', '-m', 's.txt'], 'knights.sqd\t0\ngone.sqd\t0\nsky.sqd\t1\n',
    failedOpen('gone.sqd') + skipped(2, 'gone.sqd could not be read'), 1, ['0\t円卓', '1\tDragoons']],
  ['team index -1, 16 and absent', ['-o', 'out.sqd', '-m', 's.txt'], 'sky.sqd\t-1\nsky.sqd\t16\nsky.sqd\nsky.sqd\t2\n',
    skipped(1, 'no team -1 (a save has teams 0 to 15)') + skipped(2, 'no team 16 (a save has teams 0 to 15)')
      + skipped(3, 'no team index'), 1, ['0\tScouts']],
];

const shared = h.sharedPage();
const OLD = Buffer.from('the old content\n');

for (const [what, argv, script, messages, status, teams] of rows) {
  test(`outcome: ${what}`, async () => {
    const r = await h.runInPage(shared.tab, argv, { ...sources(), 's.txt': script, 'out.sqd': OLD });
    assert.equal(r.stderr.toString('utf8'), messages, 'messages');
    assert.equal(r.stdout.length, 0, 'nothing on standard output');
    assert.equal(r.status, status, 'exit status');
    const out = r.files['out.sqd'];
    if (teams === null) {
      assert.ok(out && out.equals(OLD), 'the output is left as it was');
      return;
    }
    assert.equal(out.length, h.SAVE_SIZE, 'a whole save');
    assert.ok(h.checksumOk(out), 'its checksum');
    const listed = await h.runInPage(shared.tab, ['-l', 'out.sqd'], { 'out.sqd': out });
    const shown = new TextDecoder('shift_jis').decode(listed.stdout).trimEnd().split('\n')
      .map((line) => { const c = line.split('\t'); return `${c[1]}\t${c[9]}`; });
    assert.deepEqual(shown, teams, 'the teams the save holds');
  });
}

test('outcome: a run that makes no save leaves no new file', async () => {
  for (const [what, argv, script, , status, teams] of rows) {
    if (teams !== null) continue;
    const r = await h.runInPage(shared.tab, argv, { ...sources(), 's.txt': script });
    assert.equal(r.status, status, what);
    assert.ok(!('out.sqd' in r.files), `${what}: a file was left`);
  }
});

test('outcome: a listing lists what it can read and exits 1', async () => {
  for (const option of ['-l', '-k']) {
    const r = await h.runInPage(shared.tab, ['-o', 'list.txt', option, 'sky.sqd', 'gone.sqd', 'knights.sqd'], sources());
    const whole = await h.runInPage(shared.tab, [option, 'sky.sqd', 'knights.sqd'], sources());
    assert.equal(r.stderr.toString('latin1'), failedOpen('gone.sqd'), option);
    assert.equal(r.status, 1, option);
    assert.ok(r.files['list.txt'].equals(whole.stdout), `${option}: every file that could be read is listed`);
  }
});

test('outcome: a check line is one line of four columns, whatever a name holds', async () => {
  // A player name holding the text \x09, and another holding a tab.
  const named = (player) => h.withPlayer(sample('sky.sqd'), Buffer.from(player, 'latin1'));
  const files = { 'text.sqd': named('A\\x09B'), 'tab\there.sqd': named('A\tB'), 'del.sqd': named('A\x7f') };
  const r = await h.runInPage(shared.tab, ['-c', 'text.sqd', 'tab\there.sqd', 'del.sqd', 'evil\nfake.sqd\tok\tZZ\t'], files);
  assert.equal(r.stdout.toString('latin1'),
    'text.sqd\tok\tA\\x5Cx09B\t\n'
    + 'tab\\x09here.sqd\tok\tA\\x09B\t\n'
    + 'del.sqd\tok\tA\\x7F\t\n'
    + 'evil\\x0Afake.sqd\\x09ok\\x09ZZ\\x09\tunreadable\t\tNo such file or directory\n');
  assert.equal(r.status, 1);
});
