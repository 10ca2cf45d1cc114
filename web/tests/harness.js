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
  await tab.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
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
async function waitForFile(file, size, timeout = 10000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && (size === undefined || fs.statSync(file).size === size)) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${file} did not appear`);
}

module.exports = { launch, openPage, loadFiles, loadSamples, waitForFile, nativeTool, samplesDir, outDir, samples };
