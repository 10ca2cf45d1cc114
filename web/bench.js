// How long the page takes to load 100 save files and draw their teams, in
// headless Chromium: from the file picker's change event to the frame after
// the cards are in the page. A measurement, not a test: it prints the times
// of 5 rounds (each in a fresh tab) and their median.
// Usage: scripts/web.sh --bench
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./tests/harness');

const COUNT = 100;
const ROUNDS = 5;

(async () => {
  // 100 saves with names of their own, copies of the three samples in turn.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rostrix-bench-'));
  const files = [];
  for (let i = 0; i < COUNT; i++) {
    const sample = h.samples[i % h.samples.length];
    const file = path.join(dir, `${String(i).padStart(3, '0')}-${sample}`);
    fs.copyFileSync(path.join(h.samplesDir(), sample), file);
    files.push(file);
  }
  const browser = await h.launch();
  const times = [];
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const { tab } = await h.openPage(browser);
      const measured = tab.evaluate(() => new Promise((resolve) => {
        let start = 0;
        document.getElementById('open').addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
        document.addEventListener('rostrix-files-loaded', (e) => {
          const t = performance.now(); void document.body.offsetHeight; e.detail.layoutMs = performance.now() - t;
          requestAnimationFrame(() => requestAnimationFrame(() => resolve({
            total: performance.now() - start, ...e.detail, cards: document.querySelectorAll('section.file .card').length,
          })));
        }, { once: true });
      }));
      const input = await tab.$('#open');
      await input.uploadFile(...files);
      const r = await measured;
      times.push(r.total);
      console.log(`round ${round + 1}: ${r.total.toFixed(1)} ms to draw ${r.cards} cards of ${COUNT} files `
        + `(reading ${r.readMs.toFixed(1)} ms, listing ${r.listMs.toFixed(1)} ms, making the cards ${r.drawMs.toFixed(1)} ms, layout ${r.layoutMs.toFixed(1)} ms)`);
      await tab.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true });
  }
  times.sort((a, b) => a - b);
  console.log(`median: ${times[Math.floor(ROUNDS / 2)].toFixed(1)} ms for ${COUNT} saves (target: under 500 ms)`);
})().catch((e) => { console.error(e); process.exit(1); });
