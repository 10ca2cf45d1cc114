// How the page copes with 100 and 1,000 open save files in headless
// Chromium, measured in one run on one machine:
// - the floor: the same files read into memory with Blob.arrayBuffer in the
//   same browser, from a file input's change event, and nothing else;
// - all open: from the page's file picker's change event to every file open
//   and drawn (the event rostrix-files-loaded, then a painted frame), and its
//   ratio to the floor;
// - first screen: to the first files painted (the event rostrix-first-files);
// - interactions with that many files open, each from its input event to
//   the next frame painted after the page's answer: a filter keystroke (the
//   worst of a word typed and cleared), Add team, Undo (Ctrl+Z), and a jump
//   to a file far down the list; the worst of them is the figure to keep
//   under 200 ms;
// - the memory of the renderer process that holds the page (its workers
//   included): its proportional set size (Pss, from /proc/PID/smaps_rollup)
//   once the files are open.
// A measurement, not a test: it prints each round, the medians and the load
// of the machine while it ran. ROSTRIX_BENCH_THROTTLE=4 slows the page's main
// thread four times, as a cheap laptop runs it (its workers and the floor are
// not slowed).
// Usage: scripts/web.sh --bench
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./tests/harness');

const COUNTS = (process.env.ROSTRIX_BENCH_COUNTS || '100,1000').split(',').map(Number);
const ROUNDS = Number(process.env.ROSTRIX_BENCH_ROUNDS) || 3;
const THROTTLE = Number(process.env.ROSTRIX_BENCH_THROTTLE) || 1;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(0)} ms`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// ------------------------------------------------------------- memory
const readText = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return ''; } };
const parentOf = (pid) => Number((/^PPid:\s+(\d+)/m.exec(readText(`/proc/${pid}/status`)) || [])[1] || 0);
const pss = (pid) => Number((/^Pss:\s+(\d+) kB/m.exec(readText(`/proc/${pid}/smaps_rollup`)) || [])[1] || 0) * 1024;

// The browser's renderer processes that run dedicated workers: the page's
// (no other page the bench opens starts a worker). They are found while the
// page's workers run, before any file is opened (the page lets them go once
// the files are open).
function pageRenderers(browser) {
  const root = browser.process().pid;
  const below = (pid) => { for (let p = pid; p > 1; p = parentOf(p)) if (p === root) return true; return false; };
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((pid) => {
    if (!readText(`/proc/${pid}/cmdline`).includes('--type=renderer') || !below(pid)) return false;
    let threads;
    try { threads = fs.readdirSync(`/proc/${pid}/task`); } catch { return false; }
    return threads.some((t) => readText(`/proc/${pid}/task/${t}/comm`).startsWith('DedicatedWorker'));
  });
}

// ------------------------------------------------------------- timing
// The floor: the files read into memory through a file input, nothing else.
async function floor(browser, files) {
  const tab = await browser.newPage();
  await tab.setContent('<input id="f" type="file" multiple>');
  const measured = tab.evaluate(() => new Promise((resolve) => {
    const input = document.getElementById('f');
    input.addEventListener('change', async () => {
      const start = performance.now();
      const read = await Promise.all(Array.from(input.files, (f) => f.arrayBuffer()));
      resolve({ ms: performance.now() - start, bytes: read.reduce((n, b) => n + b.byteLength, 0) });
    }, { once: true });
  }));
  await (await tab.$('#f')).uploadFile(...files);
  const r = await measured;
  await tab.close();
  return r;
}

// In the page: the next input event of `type` is timed from its time stamp
// to the next frame painted once the page has answered (the page marks its
// body busy while an answer waits for a file to be read).
function arm(type) {
  window.rostrixTimed = new Promise((resolve) => {
    addEventListener(type, (e) => {
      const t0 = e.timeStamp;
      const painted = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
      setTimeout(function answered() {
        if (document.body.dataset.busy) setTimeout(answered, 1); else painted();
      }, 0);
    }, { capture: true, once: true });
  });
}
const timed = (tab) => tab.evaluate(() => window.rostrixTimed);

async function interactions(tab, names) {
  const out = { filter: 0, add: 0, undo: 0, jump: 0 };
  // A filter keystroke: a word typed one key at a time, then cleared.
  const box = await h.control(tab, 'searchbox', 'Filter');
  await box.focus();
  for (const key of 'dragoons') {
    await tab.evaluate(arm, 'keydown');
    await tab.keyboard.type(key);
    out.filter = Math.max(out.filter, await timed(tab));
  }
  await tab.keyboard.down('Control');
  await tab.keyboard.press('a');
  await tab.keyboard.up('Control');
  await tab.evaluate(arm, 'keydown');
  await tab.keyboard.press('Backspace');
  out.filter = Math.max(out.filter, await timed(tab));
  await sleep(300);
  // Add team, on the first file's first card.
  const add = await tab.$('section.file .card button.add');
  await add.evaluate((n) => n.scrollIntoView({ block: 'center' }));
  await sleep(300);
  await tab.evaluate(arm, 'click');
  await add.click();
  out.add = await timed(tab);
  await sleep(300);
  // Undo, from the keyboard.
  await tab.evaluate(() => document.activeElement && document.activeElement.blur());
  await tab.evaluate(arm, 'keydown');
  await tab.keyboard.down('Control');
  await tab.keyboard.press('z');
  await tab.keyboard.up('Control');
  out.undo = await timed(tab);
  await sleep(300);
  // A jump to a file far down the list, from its row.
  const row = await tab.$(`.file-row:nth-child(${names - 1}) a.jump`);
  await row.evaluate((n) => n.scrollIntoView({ block: 'nearest' }));
  await sleep(300);
  await tab.evaluate(arm, 'click');
  await row.click();
  out.jump = await timed(tab);
  return out;
}

async function round(browser, files) {
  const { tab } = await h.openPage(browser, { width: 1440, height: 900 });
  if (THROTTLE > 1) await (await tab.createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
  let pids = [];
  for (let n = 0; n < 50 && !pids.length; n++) { pids = pageRenderers(browser); if (!pids.length) await sleep(100); }
  const measured = tab.evaluate(() => new Promise((resolve) => {
    let start = 0;
    let first = 0;
    const tasks = [];
    const observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (start && e.startTime >= start) tasks.push(e.duration);
    });
    observer.observe({ type: 'longtask' });
    document.getElementById('open').addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
    // The page says so once the first files are painted.
    document.addEventListener('rostrix-first-files', () => { first = performance.now() - start; }, { once: true });
    document.addEventListener('rostrix-files-loaded', (e) => {
      requestAnimationFrame(() => setTimeout(() => {
        const all = performance.now() - start;
        for (const t of observer.takeRecords()) if (t.startTime >= start) tasks.push(t.duration);
        observer.disconnect();
        resolve({ first, all, longest: Math.max(0, ...tasks), ...e.detail });
      }, 0));
    }, { once: true });
  }));
  await (await tab.$('#open')).uploadFile(...files);
  const r = await measured;
  await sleep(1000);
  r.renderers = pids.length;
  r.pss = pids.reduce((n, pid) => n + pss(pid), 0);
  Object.assign(r, await interactions(tab, files.length));
  r.worst = Math.max(r.filter, r.add, r.undo, r.jump);
  await tab.close();
  return r;
}

const load = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-bench-'));
  const browser = await h.launch();
  console.log(`load average at the start: ${load()} (${os.cpus().length} cores)${THROTTLE > 1 ? `, main thread slowed ${THROTTLE}x` : ''}`);
  try {
    for (const count of COUNTS) {
      // Saves with names and bytes of their own, made from the three samples.
      const files = [];
      for (let i = 0; i < count; i++) {
        const sample = h.samples[i % h.samples.length];
        const file = path.join(dir, `${String(i).padStart(4, '0')}-${sample}`);
        fs.writeFileSync(file, h.variant(fs.readFileSync(path.join(h.samplesDir(), sample)), i));
        files.push(file);
      }
      const rounds = [];
      for (let n = 0; n < ROUNDS; n++) {
        const f = await floor(browser, files);
        const r = await round(browser, files);
        r.floor = f.ms;
        rounds.push(r);
        console.log(`${count} saves, round ${n + 1}: floor ${ms(r.floor)} (${(f.bytes / 1e6).toFixed(0)} MB read), `
          + `all open ${ms(r.all)} (${(r.all / r.floor).toFixed(2)} × the floor), first screen ${ms(r.first)}; `
          + `interactions: filter keystroke ${ms(r.filter)}, Add team ${ms(r.add)}, Undo ${ms(r.undo)}, jump ${ms(r.jump)}; `
          + `renderer ${(r.pss / 1e6).toFixed(0)} MB Pss (${r.renderers} process${r.renderers === 1 ? '' : 'es'}); `
          + `in the workers: reading ${ms(r.readMs)}, rostrix -c and -l ${ms(r.listMs)}; drawing ${ms(r.drawMs)}; `
          + `longest busy main thread while opening ${ms(r.longest)}; load ${load()}`);
      }
      const m = (key) => median(rounds.map((r) => r[key]));
      console.log(`${count} saves, median: floor ${ms(m('floor'))}, all open ${ms(m('all'))} `
        + `(${median(rounds.map((r) => r.all / r.floor)).toFixed(2)} × the floor; target 1.25), first screen ${ms(m('first'))} (target 500), `
        + `worst interaction ${ms(m('worst'))} (target 200), renderer ${(m('pss') / 1e6).toFixed(0)} MB Pss (target 200)`);
      for (const f of files) fs.rmSync(f);
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true });
  }
  console.log(`load average at the end: ${load()}`);
})().catch((e) => { console.error(e); process.exit(1); });
