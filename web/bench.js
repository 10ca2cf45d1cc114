// How long the page takes to open 100 and 1,000 save files in headless
// Chromium, from the file picker's change event: to the first screen (the
// first files drawn, the page answering), and to every file open; and the
// longest stretch the page's main thread was busy meanwhile (its longest
// task), which is how long a click or a key could wait while files open.
// Then how long the page takes to answer a click with that many files open.
// A measurement, not a test: it prints each round and the medians.
// Usage: scripts/web.sh --bench
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./tests/harness');

const COUNTS = [100, 1000];
const ROUNDS = 3;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function round(browser, files) {
  const { tab } = await h.openPage(browser, { width: 1440, height: 900 });
  const measured = tab.evaluate(() => new Promise((resolve) => {
    let start = 0;
    let first = 0;
    const tasks = [];
    const observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (start && e.startTime >= start) tasks.push(e.duration);
    });
    observer.observe({ type: 'longtask' });
    document.getElementById('open').addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
    document.addEventListener('rostrix-first-files', () => { first = performance.now() - start; }, { once: true });
    document.addEventListener('rostrix-files-loaded', (e) => {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const all = performance.now() - start;
        for (const t of observer.takeRecords()) if (t.startTime >= start) tasks.push(t.duration);
        observer.disconnect();
        resolve({ first, all, longest: Math.max(0, ...tasks), ...e.detail });
      }));
    }, { once: true });
  }));
  await (await tab.$('#open')).uploadFile(...files);
  const r = await measured;
  // A click on a unit, answered: the pick is drawn in the next frame.
  r.click = await tab.evaluate(() => new Promise((resolve) => {
    const unit = document.querySelector('button.unit');
    const t = performance.now();
    unit.click();
    requestAnimationFrame(() => resolve(performance.now() - t));
  }));
  await tab.close();
  return r;
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-bench-'));
  const browser = await h.launch();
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
        const r = await round(browser, files);
        rounds.push(r);
        console.log(`${count} saves, round ${n + 1}: first screen ${r.first.toFixed(0)} ms, all open ${r.all.toFixed(0)} ms `
          + `(reading ${r.readMs.toFixed(0)} ms, rostrix -c and -l ${r.listMs.toFixed(0)} ms, drawing ${r.drawMs.toFixed(0)} ms), `
          + `longest busy main thread while opening ${r.longest.toFixed(0)} ms, a click answered in ${r.click.toFixed(0)} ms`);
      }
      console.log(`${count} saves, median: first screen ${median(rounds.map((r) => r.first)).toFixed(0)} ms, `
        + `all open ${median(rounds.map((r) => r.all)).toFixed(0)} ms, longest busy main thread ${median(rounds.map((r) => r.longest)).toFixed(0)} ms `
        + '(target: first screen under 1000 ms)');
      for (const f of files) fs.rmSync(f);
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
