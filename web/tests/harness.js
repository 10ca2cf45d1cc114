// What every browser test shares: the system's headless Chromium, the built
// page opened from file://, the sample saves and the native rostrix.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the browser tests through ctest or scripts/web.sh`);
  return value;
};

const page = () => env('ROSTRIX_PAGE');
const nativeTool = () => env('ROSTRIX_NATIVE');
const samplesDir = () => env('ROSTRIX_SAMPLES');
const outDir = () => env('ROSTRIX_OUT');
const samples = ['knights.sqd', 'ronin.sqd', 'sky.sqd'];

function chromiumPath() {
  for (const candidate of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (candidate && fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no Chromium found: install the Debian package chromium (scripts/web.sh does)');
}

// A fresh browser with its own profile; headless Chromium as root needs
// --no-sandbox, and the rest keeps it from calling home.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-default-apps', '--disable-dev-shm-usage'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// Opens the page from file:// in a new tab, recording every request it makes
// and every error it reports, and waits until the tool is ready.
async function openPage(browser, { width = 1280, height = 900, downloads } = {}) {
  const tab = await browser.newPage();
  await tab.setViewport({ width, height });
  const requests = [];
  const errors = [];
  tab.on('request', (r) => requests.push(r.url()));
  tab.on('pageerror', (e) => errors.push(String(e)));
  tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  if (downloads) {
    const session = await tab.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  }
  const url = pathToFileURL(page()).href;
  await tab.goto(url, { waitUntil: 'load' });
  await tab.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  return { tab, requests, errors, url };
}

// Loads files through the page's file picker; resolves when they are drawn.
async function loadFiles(tab, paths) {
  const done = tab.evaluate(() => new Promise((resolve) => {
    document.addEventListener('rostrix-files-loaded', (e) => resolve(e.detail), { once: true });
  }));
  const input = await tab.$('#open');
  await input.uploadFile(...paths);
  return done;
}

async function loadSamples(tab) {
  return loadFiles(tab, samples.map((s) => path.join(samplesDir(), s)));
}

// Waits for a file to appear whole in `dir`.
async function waitForFile(file, size, timeout = 30000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && (size === undefined || fs.statSync(file).size === size)) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${file} did not appear`);
}

module.exports = { launch, openPage, loadFiles, loadSamples, waitForFile, nativeTool, samplesDir, outDir, samples };

// ----------------------------------------------------------- the native tool
const { spawnSync } = require('child_process');

// A scratch directory holding copies of the sample saves (and `files`).
function scratchDir(files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-web-'));
  for (const s of samples) fs.copyFileSync(path.join(samplesDir(), s), path.join(dir, s));
  for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), data);
  return dir;
}

// One run of the native rostrix in `dir`: status, stdout and stderr bytes.
function runNative(dir, argv, stdin) {
  const r = spawnSync(nativeTool(), argv, { cwd: dir, input: stdin || Buffer.alloc(0), maxBuffer: 1 << 26 });
  if (r.error) throw r.error;
  return { status: r.status, stdout: new Uint8Array(r.stdout), stderr: new Uint8Array(r.stderr) };
}

// Save files carry the day they were written: team j's date stamp is six
// bytes at 239350 + 832 j + 800, and the checksum (the sum of every byte
// before it) at 253078 covers them. `page` gets `native`'s stamps and its
// checksum is summed anew, so that the two compare byte for byte.
const SAVE_SIZE = 253082;
const CHECKSUM_AT = 253078;
const dateAt = (j) => 239350 + 832 * j + 800;

function checksumOk(bytes) {
  let sum = 0;
  for (let i = 0; i < CHECKSUM_AT; i++) sum += bytes[i];
  return Buffer.from(bytes).readUInt32LE(CHECKSUM_AT) === sum >>> 0;
}

function withDatesOf(page, native) {
  const out = Buffer.from(page);
  if (out.length !== SAVE_SIZE || native.length !== SAVE_SIZE) return out;
  for (let j = 0; j < 16; j++) Buffer.from(native).copy(out, dateAt(j), dateAt(j), dateAt(j) + 6);
  let sum = 0;
  for (let i = 0; i < CHECKSUM_AT; i++) sum += out[i];
  out.writeUInt32LE(sum >>> 0, CHECKSUM_AT);
  return out;
}

// The first byte where two buffers differ, or -1.
function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

// A valid save that differs from `bytes`: byte `n` of a region the tool
// never reads is changed, and the checksum summed again.
function variant(bytes, n = 0) {
  const out = Buffer.from(bytes);
  out[213510 + n] ^= 0x5a;
  let sum = 0;
  for (let i = 0; i < CHECKSUM_AT; i++) sum += out[i];
  out.writeUInt32LE(sum >>> 0, CHECKSUM_AT);
  return out;
}

Object.assign(module.exports, { variant, scratchDir, runNative, withDatesOf, checksumOk, firstDifference, dateAt, SAVE_SIZE });

// ------------------------------------------------------ the page as a player
// The commands the page shows, each its own <code>.
const commands = (tab) => tab.$$eval('#commands code', (n) => n.map((c) => c.textContent));

// Adds team `title` ("0. 円卓") of the open file `fileName` with its card's button.
async function addWholeTeam(tab, fileName, title) {
  const button = await tab.evaluateHandle((f, t) => {
    const section = [...document.querySelectorAll('section.file')].find((s) => s.querySelector('h3').textContent === f);
    const card = [...section.querySelectorAll('.card')].find((c) => c.querySelector('h4').textContent === t);
    return card.querySelector('button.add');
  }, fileName, title);
  await button.click();
}

// Picks a unit and places it with the keyboard alone.
async function placeByKeyboard(tab, fileId, unit, cell) {
  await tab.focus(`button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
  await tab.keyboard.press('Enter');
  await tab.focus(`#composer .place[data-cell="${cell}"]`);
  await tab.keyboard.press('Enter');
}

// Picks a unit and places it with the mouse.
async function placeByMouse(tab, fileId, unit, cell) {
  await tab.click(`button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
  await tab.click(`#composer .place[data-cell="${cell}"]`);
}

const { execFileSync } = require('child_process');
const sjisText = new TextDecoder('shift_jis');

// Downloads the save and the scripts, runs the shown commands with sh in a
// folder holding the samples (and `extra`), the native rostrix first on the
// PATH, and compares the saves byte for byte (the date stamps excepted).
async function compareWithCommandLine(tab, downloads, extra = {}) {
  for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
  const shown = await commands(tab);
  const words = (c) => c.split(' ');
  const saveName = await tab.$eval('#out-name', (n) => n.value);
  const scriptNames = shown.map((c) => words(c)[words(c).length - 1].replace(/^'|'$/g, ''));
  await tab.click('#dl-save');
  const save = await waitForFile(path.join(downloads, saveName), SAVE_SIZE);
  await tab.click('#dl-script');
  const scripts = {};
  for (const name of scriptNames) scripts[name] = await waitForFile(path.join(downloads, name));
  const dir = scratchDir({ ...extra, ...scripts });
  for (const c of shown) {
    execFileSync('sh', ['-c', c], { cwd: dir, env: { ...process.env, PATH: `${path.dirname(nativeTool())}:${process.env.PATH}` } });
  }
  const made = fs.readFileSync(path.join(dir, saveName));
  fs.rmSync(dir, { recursive: true });
  if (!checksumOk(save)) throw new Error('the downloaded save carries a wrong checksum');
  const at = firstDifference(withDatesOf(save, made), made);
  if (at !== -1) throw new Error(`the page's save differs at byte ${at} from: ${shown.join(' && ')}`);
  return { commands: shown, scripts, save, made };
}

Object.assign(module.exports, { commands, addWholeTeam, placeByKeyboard, placeByMouse, compareWithCommandLine, sjisText });
