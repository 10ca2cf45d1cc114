// window.rostrix.run against the native command line: the same arguments and
// files give the same exit status, the same bytes on both streams and the
// same files afterwards (a save's date stamps excepted).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const sjis = (hex) => Buffer.from(hex.replace(/ /g, ''), 'hex');
const KNIGHT = sjis('83 69 83 43 83 67');            // ナイト, a player name
const teamScript = 'knights.sqd\t0\nsky.sqd\t1\n# a comment\nronin.sqd\t4\n';
const vekScript = Buffer.concat([KNIGHT, Buffer.from('\tPair\tknights.sqd\t0\t4\tsky.sqd\t2\t4\n'),
  Buffer.from('-\t-\tronin.sqd\t3\t8\tronin.sqd\t4\t8\tronin.sqd\t5\t8\n')]);

// Scripts in UTF-8 and UTF-16, and names that are no Shift_JIS: the same
// inputs as the command line's own table of them, each run here and by the
// native tool.
const BOM = '\ufeff';
const japanese = (nl) => ['# a comment line', 'プレイヤー一号\t混成 部隊\tknights.sqd\t1\t1\tknights.sqd\t0\t4',
  'Skyler\tWings\tsky.sqd\t0\t3\tsky.sqd\t3\t5', `-\t${'中'.repeat(20)}\tsky.sqd\t4\t1`, ''].join(nl);
const utf16 = (text, littleEndian) => {
  const bytes = Buffer.from(BOM + text, 'utf16le');
  return littleEndian ? bytes : bytes.swap16();
};
const unwritable = 'Skyler\t𠮷野家\tsky.sqd\t0\t3\nゲーマー😀\tWings\tsky.sqd\t1\t3\nSkyler\tWings\tsky.sqd\t2\t5\n';
// A save whose player name holds bytes that are no Shift_JIS, a control
// byte and the text \x83.
const odd = () => h.withPlayer(fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')), Buffer.from('\xfd\x83\x41\t\\x83\x85', 'latin1'));
const build = (...options) => [...options, '-o', 'out.sqd', '-b', 'v.txt'];
const utf8Rows = [
  ['UTF-8 Japanese names with -u', build('-u'), { 'v.txt': japanese('\n') }],
  ['UTF-8 Japanese names without -u', build(), { 'v.txt': japanese('\n') }],
  ['UTF-8 with a byte order mark and CRLF, without -u', build(), { 'v.txt': BOM + japanese('\r\n') }],
  ['UTF-8 with a byte order mark, with --utf8', build('--utf8'), { 'v.txt': BOM + japanese('\n') }],
  ['UTF-16LE with a byte order mark', build(), { 'v.txt': utf16(japanese('\r\n'), true) }],
  ['UTF-16BE with a byte order mark, with -u', build('-u'), { 'v.txt': utf16(japanese('\r\n'), false) }],
  ['names holding 𠮷 and an emoji', build('-u'), { 'v.txt': unwritable }],
  ['a Shift_JIS script read with -u', build('-u'), { 'v.txt': vekScript }],
  ['-u -l of the samples', ['-u', '-l', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['-u -k of the samples', ['-u', '-k', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['-u -c of the samples', ['-u', '-c', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['bytes that are no Shift_JIS, listed with -u', ['-u', '-l', 'odd.sqd'], { 'odd.sqd': odd() }],
  ['bytes that are no Shift_JIS, checked with -u', ['-u', '-c', 'odd.sqd'], { 'odd.sqd': odd() }],
];

// --json: every line one object, every message with its code. A save of
// each kind of damage, and a path that cannot be read.
const sky = () => fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd'));
const TEAM0 = 239350;
const damaged = () => ({
  'short.sqd': sky().subarray(0, 1000),
  'long.sqd': Buffer.concat([sky(), Buffer.alloc(7)]),
  'header.sqd': h.changed(sky(), (b) => Buffer.from('"\\\x01\xfd.1', 'latin1').copy(b)),
  'unit.sqd': h.changed(sky(), (b) => { b[TEAM0 + 688] = 200; }),
  'cell.sqd': h.changed(sky(), (b) => { b[TEAM0 + 832 + 692 + 48] = 9; }),
  'sum.sqd': (() => { const b = sky(); b[5000] ^= 0x40; return b; })(),
});
const DAMAGED = [...Object.keys(damaged()), 'missing.sqd'];
// Names a line of text cannot carry: odd()'s player (a tab, a backslash,
// bytes that are no Shift_JIS), team 0's player a quote and a tab, its name a
// line feed and a backslash, its first unit's name bytes that are no
// Shift_JIS, the text \x83 and the byte 0x80.
const oddNames = () => h.withUnitName(h.withTeamName(h.withTeamPlayer(odd(), 0, Buffer.from('Q"\tR', 'latin1')), 0,
  Buffer.from('L1\nL2\\', 'latin1')), 0, Buffer.from('\xfdF\\x83\x80', 'latin1'));
// Scripts whose lines are skipped, some or all, and ones that meet a limit.
const vekSkips = ['Xenia\tGood\tsky.sqd\t0\t4', 'P\tQ\tsky.sqd\t99\t4', 'P\tQ\tsky.sqd\t0\t12', 'P\tQ\tgone.sqd\t0\t4',
  '😀\tQ\tsky.sqd\t0\t4', 'P\t𠮷\tsky.sqd\t0\t4', 'P\tQ\tsky.sqd\t0', 'P\tQ\tsky.sqd', 'P', ''].join('\n');
const teamSkips = 'sky.sqd\t-1\ngone.sqd\t0\nsky.sqd\nsky.sqd\t16\n# a comment\nshort.sqd\t0\nsky.sqd\t2\n';
function thirtyThreeUnits() {
  let script = '';
  for (let first = 0; first < 33; first += 3) {
    script += '-\t-';
    for (let i = first; i < first + 3; i++) script += `${i < 32 ? `\tsky.sqd\t${i}` : '\tknights.sqd\t0'}\t${i - first}`;
    script += '\n';
  }
  return script;
}
const jsonRows = [
  ['--json -l of the samples', ['--json', '-l', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['--json -k of the samples', ['--json', '-k', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['--json -c of the samples', ['--json', '-c', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['--json -c of a save of each damage and a missing one', ['--json', '-c', ...DAMAGED], damaged()],
  ['--json -l of a save of each damage and a missing one', ['--json', '-l', ...DAMAGED], damaged()],
  ['-V --json -k of a save of each damage and a missing one', ['-V', '--json', '-k', ...DAMAGED], damaged()],
  ['--json -l of names no line can carry', ['--json', '-l', 'odd.sqd'], { 'odd.sqd': oddNames() }],
  ['--json -k of names no line can carry', ['--json', '-k', 'odd.sqd'], { 'odd.sqd': oddNames() }],
  ['--json -c of names no line can carry', ['--json', '-c', 'odd.sqd', 'sky.sqd'], { 'odd.sqd': oddNames() }],
  ['-V --json -m of names no line can carry, up to the limit of teams', ['-V', '--json', '-o', 'out.sqd', '-m', 's.txt'],
    { 'odd.sqd': oddNames(), 's.txt': 'odd.sqd\t0\n'.repeat(17) }],
  ['--json -b with lines skipped', ['-u', '--json', '-o', 'out.sqd', '-b', 'v.txt'], { 'v.txt': vekSkips }],
  ['-V --json -b with every line skipped: no team', ['-V', '-u', '--json', '-o', 'out.sqd', '-b', 'v.txt'],
    { 'v.txt': vekSkips.split('\n').slice(1).join('\n') }],
  ['-V --json -b up to the limit of units', ['-V', '--json', '-o', 'out.sqd', '-b', 'v.txt'], { 'v.txt': thirtyThreeUnits() }],
  ['--json -m with lines skipped', ['--json', '-o', 'out.sqd', '-m', 't.txt'], { 't.txt': teamSkips, 'short.sqd': sky().subarray(0, 1000) }],
  ['--json -m up to the limit of teams', ['--json', '-o', 'out.sqd', '-m', 't.txt'], { 't.txt': 'sky.sqd\t0\n'.repeat(17) }],
  ['--json with a script that cannot be opened and an unknown option', ['--json', '-x', '-m', 'nope.txt']],
];

// [what, argv, extra files, standard input]
const cases = [
  ...utf8Rows,
  ...jsonRows,
  ['teams of three saves', ['-l', 'knights.sqd', 'ronin.sqd', 'sky.sqd']],
  ['units, and a save that is missing', ['-k', 'knights.sqd', 'missing.sqd']],
  ['progress messages', ['-V', '-l', 'sky.sqd']],
  ['messages to standard output', ['-e', '-o', 'list.txt', '-l', 'sky.sqd', 'nope.sqd']],
  ['a save made from a team-script to standard output', ['-m', 'teams.txt'], { 'teams.txt': teamScript }],
  ['a team-script from standard input', ['-m'], {}, Buffer.from(teamScript)],
  ['a save built from a vek-script into a file, repaired by column', ['-rv', '-o', 'built.sqd', '-b', 'units.txt'],
    { 'units.txt': vekScript }],
  ['-o replaces a file that is there', ['-o', 'built.sqd', '-b', 'units.txt'],
    { 'units.txt': vekScript, 'built.sqd': 'old contents' }],
  ['a file name outside ASCII, as the script writes it', ['-o', 'out.sqd', '-m', 'teams.txt'],
    { 'teams.txt': '騎士.sqd\t3\n', '騎士.sqd': fs.readFileSync(path.join(h.samplesDir(), 'knights.sqd')) }],
  ['a script that cannot be opened', ['-m', 'nope.txt']],
  ['an output that cannot be opened', ['-o', 'no/such/dir/x.sqd', '-m', 'teams.txt'], { 'teams.txt': teamScript }],
  ['the version text', ['-v']],
  ['the usage text', []],
  ['an unknown option and no task', ['-x']],
];

const shared = h.sharedPage();

for (const [what, argv, files = {}, stdin] of cases) {
  test(`hook: ${what}`, async () => {
    const dir = h.scratchDir(files);
    const given = Object.fromEntries(fs.readdirSync(dir).map((n) => [n, fs.readFileSync(path.join(dir, n))]));
    const native = h.runNative(dir, argv, stdin);
    const nativeFiles = Object.fromEntries(fs.readdirSync(dir).map((n) => [n, fs.readFileSync(path.join(dir, n))]));
    fs.rmSync(dir, { recursive: true });

    const page = await h.runInPage(shared.tab, argv, given, stdin);

    assert.equal(page.status, native.status, 'exit status');
    assert.equal(Buffer.from(page.stderr).toString('latin1'), Buffer.from(native.stderr).toString('latin1'), 'standard error');
    const out = Buffer.from(page.stdout);
    if (native.stdout.length === h.SAVE_SIZE) {
      assert.ok(h.checksumOk(out), 'the save on standard output carries a right checksum');
      assert.equal(h.firstDifference(h.withDatesOf(out, native.stdout), native.stdout), -1, 'save on standard output');
    } else {
      assert.equal(out.toString('latin1'), Buffer.from(native.stdout).toString('latin1'), 'standard output');
    }
    const pageFiles = page.files;
    assert.deepEqual(Object.keys(pageFiles).sort(), Object.keys(nativeFiles).sort(), 'files afterwards');
    for (const [name, bytes] of Object.entries(nativeFiles)) {
      // A save the run made carries the day it was made; one given stays as it was.
      const made = bytes.length === h.SAVE_SIZE && !(given[name] && given[name].equals(bytes));
      const mine = made ? h.withDatesOf(pageFiles[name], bytes) : pageFiles[name];
      assert.equal(h.firstDifference(mine, bytes), -1, `${name} differs`);
    }
  });
}

test('hook: runs start afresh, with none of the last run\'s files, replaced ones included', async () => {
  const names = await shared.tab.evaluate(async () => {
    await window.rostrix.run(['-o', 'a.txt', '-l', 'x.sqd'], { 'x.sqd': new Uint8Array(10), 'a.txt': 'old' });
    const second = await window.rostrix.run(['-l', 'a.txt'], {});
    return { files: Object.keys(second.files), err: new TextDecoder().decode(second.stderr) };
  });
  assert.deepEqual(names.files, []);
  assert.equal(names.err, 'fail to open a.txt : No such file or directory\n');
});

test('hook: each run is a process of its own: what one run sets never reaches the next', async () => {
  const sky = fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')).toString('base64');
  const vek = '-\t-\tsky.sqd\t0\t4\tsky.sqd\t1\t4\n';
  // [the run before, the run after, what the run after gives alone]
  const cases = [
    [['-V', '-l', 'sky.sqd'], ['-l', 'sky.sqd']],
    [['-a2', '-rv', '-o', 'a.sqd', '-b', 'v.txt'], ['-o', 'b.sqd', '-b', 'v.txt']],
    [['-e', '-l', 'nope.sqd'], ['-l', 'nope.sqd']],
  ];
  for (const [first, second] of cases) {
    const r = await shared.tab.evaluate(async (a, b, s, v) => {
      const files = { 'sky.sqd': Uint8Array.from(atob(s), (c) => c.charCodeAt(0)), 'v.txt': v };
      const show = async (argv) => {
        const x = await window.rostrix.run(argv, files);
        const list = x.files['b.sqd'] ? await window.rostrix.run(['-l', 'b.sqd'], { 'b.sqd': x.files['b.sqd'] }) : null;
        return [x.status, new TextDecoder().decode(x.stdout), new TextDecoder().decode(x.stderr), list && new TextDecoder('latin1').decode(list.stdout)];
      };
      const alone = await show(b);
      await show(a);
      return { alone, after: await show(b) };
    }, first, second, sky, vek);
    assert.deepEqual(r.after, r.alone, `${first.join(' ')} before ${second.join(' ')}`);
  }
});
