// The check (-c) through the page's hook, against the native command line:
// sound and damaged saves get the same lines, messages and exit status in the
// page as from the tool.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const TEAM0 = 239350;
const sky = () => Buffer.from(fs.readFileSync(path.join(h.samplesDir(), 'sky.sqd')));
// The save with `change` made and its checksum summed again, so that only
// the change itself is wrong.
const changed = (change) => {
  const b = sky();
  change(b);
  let sum = 0;
  for (let i = 0; i < 253078; i++) sum += b[i];
  b.writeUInt32LE(sum >>> 0, 253078);
  return b;
};
const flipped = () => { const b = sky(); b[5000] ^= 0x40; return b; };

// [what, file, the line after "case.sqd\t" when it is known here]
const cases = [
  ['a sound save', sky(), 'ok\tSkyler\t'],
  ['an empty file', Buffer.alloc(0), 'damaged\t\tsize 0, want 253082'],
  ['a save cut short', sky().subarray(0, 1000), 'damaged\t\tsize 1000, want 253082'],
  ['a byte too long', Buffer.concat([sky(), Buffer.alloc(1)]), 'damaged\tSkyler\tsize 253083, want 253082'],
  ['a text file', Buffer.from('Teams I like\n'), 'damaged\t\tsize 13, want 253082; header "Teams "'],
  ['another header', changed((b) => { b[0] = 0x0a; }), 'damaged\tSkyler\theader "\\x0A.0.12"'],
  ['one byte changed', flipped()],
  ['a unit the file lacks, a cell off the grid',
    changed((b) => { b[TEAM0 + 688] = 200; b[TEAM0 + 832 + 692] = 9; }),
    'damaged\tSkyler\tteam 0 slot 0: unit 200; team 1 slot 0: cell 9'],
];

let browser;
let tab;
before(async () => {
  browser = await h.launch();
  ({ tab } = await h.openPage(browser));
});
after(async () => { if (browser) await browser.close(); });

async function runInPage(argv, files) {
  const given = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v).toString('base64')]));
  const r = await tab.evaluate(async (a, f) => {
    const fromB64 = (t) => Uint8Array.from(atob(t), (c) => c.charCodeAt(0));
    const r = await window.rostrix.run(a, Object.fromEntries(Object.entries(f).map(([k, v]) => [k, fromB64(v)])));
    const dec = new TextDecoder('latin1');
    return { status: r.status, stdout: dec.decode(r.stdout), stderr: dec.decode(r.stderr) };
  }, argv, given);
  return r;
}

for (const [what, file, line] of cases) {
  test(`check: ${what}`, async () => {
    const dir = h.scratchDir({ 'case.sqd': file });
    const native = h.runNative(dir, ['-c', 'case.sqd']);
    fs.rmSync(dir, { recursive: true });
    const page = await runInPage(['-c', 'case.sqd'], { 'case.sqd': file });
    const nativeOut = Buffer.from(native.stdout).toString('latin1');
    if (line !== undefined) assert.equal(nativeOut, `case.sqd\t${line}\n`);
    assert.equal(page.stdout, nativeOut, 'the line');
    assert.equal(page.stderr, Buffer.from(native.stderr).toString('latin1'), 'messages');
    assert.equal(page.status, native.status, 'exit status');
    assert.equal(page.status, line && line.startsWith('ok') ? 0 : 1);
  });
}

test('check: several files, one missing, under -V', async () => {
  const files = { 'ok.sqd': sky(), 'bad.sqd': flipped() };
  const argv = ['-V', '-c', 'ok.sqd', 'bad.sqd', 'missing.sqd'];
  const dir = h.scratchDir(files);
  const native = h.runNative(dir, argv);
  fs.rmSync(dir, { recursive: true });
  const page = await runInPage(argv, files);
  assert.equal(page.stdout, Buffer.from(native.stdout).toString('latin1'));
  assert.equal(page.stderr, Buffer.from(native.stderr).toString('latin1'));
  assert.equal(page.status, 1);
  assert.equal(native.status, 1);
});
