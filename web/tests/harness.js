// What every browser test shares: a headless browser (Chromium, or Firefox
// when ROSTRIX_BROWSER=firefox), the built page opened from file://, the
// sample saves and the native rostrix; and what a player sees of the page.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');
// The handle of an element that a WebDriver BiDi request found (Firefox).
const { BidiElementHandle } = require('puppeteer-core/internal/bidi/ElementHandle.js');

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

// The engine the tests run in. A test one engine cannot run is skipped there
// by name, with the reason: test('...', h.skipIn('firefox', 'why'), fn).
const engine = process.env.ROSTRIX_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(engine)) throw new Error(`ROSTRIX_BROWSER is chromium or firefox, not ${engine}`);
const skipIn = (name, why) => ({ skip: engine === name ? `${name}: ${why}` : false });

// The language the browser prefers, and so the one the page should speak:
// ROSTRIX_LANG (ja or en, English when unset), given to the browser when it
// starts, as a player's settings give it.
const lang = process.env.ROSTRIX_LANG || 'en';
if (!['ja', 'en'].includes(lang)) throw new Error(`ROSTRIX_LANG is ja or en, not ${lang}`);
// The page's catalogues, by language.
const catalogues = { en: require('../src/i18n/en.js').default, ja: require('../src/i18n/ja.js').default };

// The page's message `key` in language `language` (the run's, unless
// given), its placeholders filled as the page fills them.
function say(key, values = {}, language = lang) {
  const found = catalogues[language][key];
  if (found === undefined) throw new Error(`no message ${key}`);
  const text = typeof found === 'string' ? found : found[new Intl.PluralRules(language).select(values.n ?? 0)] ?? found.other;
  const plain = new Intl.NumberFormat(language, { useGrouping: false });
  return text.replace(/\{(\w+)\}/g, (whole, name) => (values[name] === undefined ? whole
    : typeof values[name] === 'number' ? plain.format(values[name]) : values[name]));
}

// The pattern of message `key`: its words as they are, each value given as
// a RegExp matching as that pattern does, any other as its text; the whole
// message unless `part`.
function saying(key, values = {}, part = false) {
  const marks = {};
  const given = {};
  for (const [name, v] of Object.entries(values)) {
    if (v instanceof RegExp) { marks[name] = `\u0000${name}\u0000`; given[name] = marks[name]; } else given[name] = v;
  }
  let source = say(key, given).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  for (const [name, mark] of Object.entries(marks)) source = source.replace(mark, `(?:${values[name].source})`);
  return new RegExp(part ? source : `^${source}$`);
}
// A size grouped by thousands as the run's language groups it.
const grouped = (n) => new Intl.NumberFormat(lang).format(n);

function executable() {
  const candidates = engine === 'firefox'
    ? [process.env.FIREFOX, '/usr/bin/firefox-esr', '/usr/bin/firefox']
    : [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'];
  for (const candidate of candidates) {
    if (candidate && fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`no ${engine} found: install the Debian package ${engine === 'firefox' ? 'firefox-esr' : 'chromium'} (scripts/web.sh does)`);
}

// A fresh browser with its own profile, whose downloads go to a folder of
// its own (browser.downloads) without asking. Headless Chromium as root needs
// --no-sandbox, and the rest keeps either browser from calling home.
// browser.close() closes it and removes both folders.
async function launchBrowser() {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-downloads-'));
  const folders = [downloads];
  let browser;
  if (engine === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: executable(), headless: true,
      extraPrefsFirefox: {
        'intl.accept_languages': lang,
        'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false, 'browser.download.manager.showWhenStarting': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream,text/plain',
      },
    });
  } else {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-chromium-'));
    folders.push(profile);
    browser = await puppeteer.launch({
      executablePath: executable(), headless: true, userDataDir: profile,
      env: { ...process.env, LANGUAGE: lang },
      downloadBehavior: { policy: 'allow', downloadPath: downloads },
      args: [`--lang=${lang}`, `--accept-lang=${lang}`, '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run', '--disable-default-apps', '--disable-dev-shm-usage'],
    });
  }
  const close = browser.close.bind(browser);
  browser.removeFolders = () => { for (const f of folders) fs.rmSync(f, { recursive: true, force: true }); };
  browser.close = async () => { await close(); browser.removeFolders(); };
  browser.downloads = downloads;
  return browser;
}

// A connection to the browser already running at `endpoint`.
const connectBrowser = (endpoint) => puppeteer.connect({ browserWSEndpoint: endpoint,
  protocol: engine === 'firefox' ? 'webDriverBiDi' : 'cdp' });

// Where a test file works: what launchBrowser gives, or, when the run shares
// one browser (tests/run.js sets ROSTRIX_BROWSER_WS), a browser context of
// its own in that browser, with tabs, storage and cache of its own. Firefox
// takes ten seconds and more to start on two busy cores, longer than some
// files take to run. The files of a run take turns (Firefox holds one
// WebDriver BiDi session at a time): each connects when it starts and lets
// go when it closes its context, and the run's download folder is emptied
// at both ends. The result, like a browser, has newPage(), close() and
// downloads.
async function launch() {
  const endpoint = process.env.ROSTRIX_BROWSER_WS;
  if (!endpoint) return launchBrowser();
  const downloads = env('ROSTRIX_DOWNLOADS');
  const emptyDownloads = () => { for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f), { recursive: true, force: true }); };
  emptyDownloads();
  let browser;
  try {
    browser = await connectBrowser(endpoint);
  } catch (e) {
    // Firefox keeps the session of a file that was killed before it let go,
    // and refuses another: the files after it start a browser each.
    console.error(`# the run's browser cannot be reached (${e.message.split('\n')[0]}): this file starts its own`);
    return launchBrowser();
  }
  // Chromium's download folder is set for each context; Firefox's is the
  // browser's, set when it starts.
  const context = await browser.createBrowserContext(engine === 'chromium'
    ? { downloadBehavior: { policy: 'allow', downloadPath: downloads } } : {});
  const close = context.close.bind(context);
  return Object.assign(context, {
    downloads,
    close: async () => {
      try { await close(); } finally { await browser.disconnect(); emptyDownloads(); }
    },
  });
}

// What a player sees of element `n`, judged in the page: "hidden" when it
// has no box, "empty" when its box has no area, "transparent" when it or a
// box around it has no opacity, "clipped" when the boxes that scroll around
// it leave none of it to see; otherwise, scrolled into view, "shown" when the
// point at the centre of what is left of one of its boxes (an inline element
// has one a line) belongs to it, or what covers it. The page's scroll
// positions are put back afterwards, so that looking moves nothing. Installed
// in the page as window.rostrixSeen.
function installSeen() {
  const describe = (n) => (n ? `${n.tagName.toLowerCase()}${n.id ? `#${n.id}` : ''}${n.className ? `.${String(n.className).split(' ').join('.')}` : ''}` : 'nothing');
  const judge = (n) => {
    if (!n.getClientRects().length) return 'hidden';
    for (let a = n; a; a = a.parentElement) {
      if (Number(getComputedStyle(a).opacity) === 0) return 'transparent';
    }
    n.scrollIntoView({ block: 'center', inline: 'nearest' });
    const r = n.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return 'empty';
    const clips = [];
    for (let a = n.parentElement; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflow !== 'visible') clips.push(a.getBoundingClientRect());
    }
    // A box the pointer passes through (a note that fades) is still seen.
    const passes = getComputedStyle(n).pointerEvents === 'none';
    if (passes) n.style.pointerEvents = 'auto';
    let cover = null;
    let found = false;
    for (const box of n.getClientRects()) {
      let [left, top, right, bottom] = [Math.max(box.left, 0), Math.max(box.top, 0), Math.min(box.right, innerWidth), Math.min(box.bottom, innerHeight)];
      for (const c of clips) [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
      if (right - left < 1 || bottom - top < 1) continue;
      const at = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
      if (at && (at === n || n.contains(at))) { found = true; break; }
      cover = cover || `covered by ${describe(at)}`;
    }
    if (passes) n.style.pointerEvents = '';
    return found ? 'shown' : cover || 'clipped';
  };
  // Judges each of `list`, and puts the scroll positions back once.
  window.rostrixSeenAll = (list) => {
    const around = new Set();
    for (const n of list) for (let a = n.parentElement; a; a = a.parentElement) around.add(a);
    const scrolled = [...around].map((a) => [a, a.scrollLeft, a.scrollTop]);
    const [x, y] = [window.scrollX, window.scrollY];
    try {
      return list.map((n) => (n && n.isConnected ? judge(n) : 'gone'));
    } finally {
      for (const [a, left, top] of scrolled) { a.scrollLeft = left; a.scrollTop = top; }
      window.scrollTo(x, y);
    }
  };
  window.rostrixSeen = (n) => window.rostrixSeenAll([n])[0];
}

// Opens the page from file:// in a new tab, recording every request it makes
// and every error it reports, and waits until the tool is ready.
async function openPage(browser, { width = 1280, height = 900 } = {}) {
  const tab = await browser.newPage();
  await tab.setViewport({ width, height });
  const requests = [];
  const errors = [];
  tab.on('request', (r) => requests.push(r.url()));
  tab.on('pageerror', (e) => errors.push(String(e)));
  tab.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const url = pathToFileURL(page()).href;
  await tab.goto(url, { waitUntil: 'load' });
  await tab.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  await tab.evaluate(installSeen);
  // A key may start a change the page finishes once a file is read again:
  // a player's next look sees it done.
  const press = tab.keyboard.press.bind(tab.keyboard);
  tab.keyboard.press = async (...args) => { await press(...args); await settled(tab); };
  // Puppeteer's $eval and $$eval fetch a handle for each element the selector
  // finds, one request each: a tenth of a second and more in Firefox, half a
  // second for the rows of 100 files. For a CSS selector they run here as one
  // request: the same query in the page, and the same function given what it
  // finds.
  for (const [name, many] of [['$eval', false], ['$$eval', true]]) {
    const puppeteers = tab[name].bind(tab);
    tab[name] = (selector, fn, ...args) => (typeof selector === 'string' && typeof fn === 'function' && !/::-p-|>>>|^\w+\//.test(selector)
      ? tab.evaluate(queryThen(fn, many), selector, ...args) : puppeteers(selector, fn, ...args));
  }
  return { tab, requests, errors, url };
}

// `fn` (a function to run in the page) given the elements `selector` finds
// (`many`), or the first of them, which must be there.
function queryThen(fn, many) {
  const find = many ? '[...document.querySelectorAll(selector)]'
    : 'document.querySelector(selector); if (!found) throw new Error(`no element matches ${selector}`)';
  return new Function(`return async (selector, ...args) => { const found = ${find}; return (${fn})(found, ...args); }`)();
}

// What a player sees of an element (a handle or a selector): see installSeen.
async function seen(tab, target) {
  const handle = typeof target === 'string' ? await tab.$(target) : target;
  if (!handle) return 'gone';
  return handle.evaluate((n) => window.rostrixSeen(n));
}

// The texts of the elements `selector` picks that a player sees.
const shownTexts = (tab, selector) => tab.$$eval(selector, (list) => {
  const seen = window.rostrixSeenAll(list);
  return list.filter((n, i) => seen[i] === 'shown').map((n) => n.textContent);
});

// A control found as a player finds it: by its role and its name (what a
// screen reader says, the text on it unless it carries a label), as the
// browser's accessibility tree gives them. Fails when no such control is
// there for a player.
async function control(tab, role, name) {
  const found = (engine === 'firefox' && await controlAmongCandidates(tab, role, name))
    || await tab.$(`::-p-aria([name=${JSON.stringify(name)}][role="${role}"])`);
  if (!found) throw new Error(`no ${role} named “${name}” is there for a player`);
  return found;
}

// The elements that may carry a role: those HTML gives it, and any that
// claims it with a role attribute. A wider net than the role itself; the
// accessibility tree still decides.
const mayHaveRole = {
  button: 'button, input[type=button], input[type=submit], input[type=reset], input[type=image], summary',
  link: 'a[href], area[href]',
  radio: 'input[type=radio]',
  checkbox: 'input[type=checkbox]',
  combobox: 'select, input[list]',
  searchbox: 'input[type=search]',
  textbox: 'input:not([type]), input[type=text], input[type=email], input[type=tel], input[type=url], textarea',
};

// Firefox answers an accessibility query (over WebDriver BiDi) by asking the
// tree for the role and name of every element below where the query starts,
// and pays two forced refreshes of the page for each element that has no
// place in the tree, such as every element of a view that is hidden: a query
// over the whole page costs a second with 40 files open, eight once their
// view is hidden. So in Firefox the query starts from the elements that may
// carry the role and have a box (an element without one is not in the tree;
// the page draws nothing with display: contents), all in one request, and the tree judges each by its role and name as
// before. Nothing is kept from one lookup to the next. When it finds nothing
// (a role this list lacks, a control made of other elements), the query over
// the whole page decides, so a control is never missed for the sake of speed.
async function controlAmongCandidates(tab, role, name) {
  if (!mayHaveRole[role]) return null;
  // The BiDi side of the tab, below Puppeteer's public calls (its version is
  // pinned in package-lock.json).
  const frame = tab.mainFrame();
  const selector = `${mayHaveRole[role]}, [role~=${JSON.stringify(role)}]`;
  const answer = await frame.browsingContext.defaultRealm.callFunction(
    String((s) => [...document.querySelectorAll(s)].filter((n) => n.getClientRects().length > 0)), false,
    { arguments: [{ type: 'string', value: selector }], resultOwnership: 'none', serializationOptions: { maxObjectDepth: 1, maxDomDepth: 0 } });
  if (answer.type !== 'success') throw new Error(`looking for a ${role} failed: ${JSON.stringify(answer.exceptionDetails)}`);
  const list = answer.result.value;
  if (!list.length) return null;
  const nodes = await frame.browsingContext.locateNodes({ type: 'accessibility', value: { role, name } },
    list.map((n) => ({ sharedId: n.sharedId })));
  return nodes.length ? BidiElementHandle.from(nodes[0], frame.mainRealm()) : null;
}

// A click as a player's: on a control that is on screen, not covered.
async function tap(tab, target) {
  const handle = typeof target === 'string' ? await tab.$(target) : target;
  if (!handle) throw new Error(`nothing to click: ${target}`);
  const state = await seen(tab, handle);
  if (state !== 'shown') throw new Error(`a player cannot click ${typeof target === 'string' ? target : 'it'}: ${state}`);
  // Where it was judged: scrolled to the middle of the screen.
  await handle.evaluate((n) => n.scrollIntoView({ block: 'center', inline: 'nearest' }));
  await handle.click();
  await settled(tab);
}

// Waits while the page is busy with a change it was asked for (it marks its
// body so while it reads a file again before adding from it, or draws a
// change of the filter among many files).
// Puppeteer's wait looks at once too, but costs several requests to set up
// (a tenth of a second a click in Firefox), so it is set up only while the
// page is busy.
async function settled(tab) {
  const calm = () => !document.body.dataset.busy && !document.body.dataset.drawing;
  if (!(await tab.evaluate(calm))) await tab.waitForFunction(calm, { timeout: 10000 });
}
// Clicks the button a player knows by `name`.
const press = async (tab, name) => tap(tab, await control(tab, 'button', name));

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

// Waits for a file to appear whole: of `size` bytes when that is known,
// otherwise not empty and the same size a moment later, with no download
// still under way beside it (Firefox may write a file in place, a piece at a
// time, and keeps a .part file meanwhile).
async function waitForFile(file, size, timeout = 30000) {
  const until = Date.now() + timeout;
  let last = -1;
  while (Date.now() < until) {
    const now = fs.existsSync(file) ? fs.statSync(file).size : -1;
    const busy = fs.readdirSync(path.dirname(file)).some((f) => f.endsWith('.part'));
    if (!busy && now > 0 && (size === undefined ? now === last : now === size)) return fs.readFileSync(file);
    last = now;
    await new Promise((r) => setTimeout(r, size === undefined ? 250 : 50));
  }
  throw new Error(`${file} did not appear`);
}

// One browser and one tab of the page for every test of a file: registers
// the hooks that open and close them, and returns where the tab will be.
function sharedPage() {
  const { before, after } = require('node:test');
  const shared = { browser: null, tab: null };
  before(async () => {
    shared.browser = await launch();
    ({ tab: shared.tab } = await openPage(shared.browser));
  });
  after(async () => { if (shared.browser) await shared.browser.close(); });
  return shared;
}

// One run of the tool through the page's hook (window.rostrix.run), with
// `files` (name to bytes) in its file system and `stdin` (bytes) when given:
// its status, its two streams and the files it left, all as Buffers. Bytes
// cross into the page and back as base64 text.
async function runInPage(tab, argv, files = {}, stdin = null) {
  const given = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v).toString('base64')]));
  const r = await tab.evaluate(async (a, f, s) => {
    const fromB64 = (t) => Uint8Array.from(atob(t), (c) => c.charCodeAt(0));
    const toB64 = (b) => { let t = ''; for (let i = 0; i < b.length; i += 8192) t += String.fromCharCode(...b.subarray(i, i + 8192)); return btoa(t); };
    const bytes = Object.fromEntries(Object.entries(f).map(([k, v]) => [k, fromB64(v)]));
    const run = await window.rostrix.run(a, bytes, s === null ? {} : { stdin: fromB64(s) });
    return { status: run.status, stdout: toB64(run.stdout), stderr: toB64(run.stderr),
      files: Object.fromEntries(Object.entries(run.files).map(([k, v]) => [k, toB64(v)])) };
  }, argv, given, stdin ? Buffer.from(stdin).toString('base64') : null);
  const b = (t) => Buffer.from(t, 'base64');
  return { status: r.status, stdout: b(r.stdout), stderr: b(r.stderr),
    files: Object.fromEntries(Object.entries(r.files).map(([k, v]) => [k, b(v)])) };
}

module.exports = { launch, launchBrowser, connectBrowser, openPage, sharedPage, runInPage, loadFiles, loadSamples, waitForFile, nativeTool, samplesDir,
  outDir, samples, engine, skipIn, seen, shownTexts, control, tap, press, lang, say, saying, grouped, catalogues };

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

// `save` with the name field of `size` bytes at `at` holding `name`
// (bytes), its checksum summed again; the player's name, and unit u's.
function withName(save, at, size, name) {
  const out = Buffer.from(save);
  out.fill(0, at, at + size);
  Buffer.from(name).copy(out, at);
  let sum = 0;
  for (let i = 0; i < CHECKSUM_AT; i++) sum += out[i];
  out.writeUInt32LE(sum >>> 0, CHECKSUM_AT);
  return out;
}
const withPlayer = (save, player) => withName(save, 237062, 28, player);
const withUnitName = (save, u, name) => withName(save, 6 + 6672 * u + 4, 29, name);
// Team t's name and player.
const withTeamName = (save, t, name) => withName(save, 239350 + 832 * t + 592, 25, name);
const withTeamPlayer = (save, t, player) => withName(save, 239350 + 832 * t + 617, 39, player);

// `save` with `change` made to a copy of its bytes and the checksum summed
// again, so that only the change itself is wrong.
function changed(save, change) {
  const out = Buffer.from(save);
  change(out);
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

Object.assign(module.exports, { variant, withPlayer, withUnitName, withTeamName, withTeamPlayer, changed, scratchDir, runNative, withDatesOf, checksumOk, firstDifference, dateAt, SAVE_SIZE });

// ------------------------------------------------------ the page as a player
// The commands the page shows, each its own <code>.
const commands = (tab) => shownTexts(tab, '#commands code');

// Adds team `title` ("0. 円卓") of the open file `fileName` with its card's
// button, found by what a screen reader calls it (in `language`, the run's
// unless given).
async function addWholeTeam(tab, fileName, title, language = lang) {
  const [, index, name] = title.match(/^(\d+)\. (.*)$/);
  await press(tab, say('team.addLabel', { index: Number(index), title: name, file: fileName }, language));
}

// Picks a unit and places it with the keyboard alone.
async function placeByKeyboard(tab, fileId, unit, cell) {
  await tab.focus(`button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
  await tab.keyboard.press('Enter');
  const place = `#composer .place[data-cell="${cell}"]`;
  const state = await seen(tab, place);
  if (state !== 'shown') throw new Error(`cell ${cell} of the composer is not on screen once a unit is picked: ${state}`);
  await tab.focus(place);
  await tab.keyboard.press('Enter');
}

// Picks a unit and places it with the mouse.
async function placeByMouse(tab, fileId, unit, cell) {
  await tap(tab, `button.unit[data-file="${fileId}"][data-unit="${unit}"]`);
  await tap(tab, `#composer .place[data-cell="${cell}"]`);
}

const { execFileSync } = require('child_process');

// Downloads the save and the scripts into `downloads` (the browser's
// folder), runs the shown commands with sh in a folder holding the samples
// (and `extra`), the native rostrix first on the
// PATH, and compares the saves byte for byte (the date stamps excepted).
async function compareWithCommandLine(tab, downloads, extra = {}) {
  for (const f of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, f));
  const shown = await commands(tab);
  const saveName = await tab.$eval('#out-name', (n) => n.value);
  // The script is the last word, quoted for sh when it holds a space.
  const scriptNames = shown.map((c) => { const m = c.match(/'([^']*)'$|(\S+)$/); return m[1] === undefined ? m[2] : m[1]; });
  await press(tab, say('output.save'));
  const save = await waitForFile(path.join(downloads, saveName), SAVE_SIZE);
  await press(tab, say(shown.length > 1 ? 'output.scripts' : 'output.script'));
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
  if (at !== -1) {
    throw new Error(`the page's save differs at byte ${at} from: ${shown.join(' && ')}; the scripts: ${JSON.stringify(Object.fromEntries(Object.entries(scripts).map(([k, v]) => [k, v.toString('latin1')])))}`);
  }
  return { commands: shown, scripts, save, made };
}

// Types `text` into the Filter field (empty clears it) and returns what is
// then on screen: the file rows, the files' headings and the count.
async function filterFiles(tab, text) {
  const box = await control(tab, 'searchbox', say('files.filter'));
  await box.click({ count: 3 });
  await tab.keyboard.press('Backspace');
  if (text) await box.type(text);
  await settled(tab);
  return { rows: await shownTexts(tab, '.file-row .jump'), files: await shownTexts(tab, 'section.file h3'),
    count: (await shownTexts(tab, '#filter-count')).join() };
}

Object.assign(module.exports, { commands, filterFiles, addWholeTeam, placeByKeyboard, placeByMouse, compareWithCommandLine });
