// Runs the browser tests (node --test, one file at a time) in one browser
// launched for the whole run, Chromium or Firefox as ROSTRIX_BROWSER says:
// each file works in a browser context of its own in it (see launch() in
// harness.js). The arguments are node --test's files or folders (this
// folder when none); the exit status is node --test's.
//   node tests/run.js                      every file
//   node tests/run.js tests/page.test.js   one file
'use strict';
const { spawn } = require('child_process');
const h = require('./harness');

async function main() {
  const browser = await h.launchBrowser();
  const endpoint = browser.wsEndpoint();
  const started = browser.process();
  const exited = new Promise((resolve) => {
    if (!started || started.exitCode !== null || started.signalCode !== null) resolve(null);
    else started.once('exit', resolve);
  });
  // Firefox holds one WebDriver BiDi session at a time: the files take it in turn.
  await browser.disconnect();
  const files = process.argv.slice(2);
  const tests = spawn(process.execPath, ['--test', '--test-concurrency=1', ...(files.length ? files : [__dirname])], {
    stdio: 'inherit',
    env: { ...process.env, ROSTRIX_BROWSER_WS: endpoint, ROSTRIX_DOWNLOADS: browser.downloads },
  });
  // Stopped (a ctest timeout), the run stops its files too; Puppeteer
  // closes the browser.
  for (const signal of ['SIGTERM', 'SIGHUP']) process.on(signal, () => tests.kill(signal));
  const status = await new Promise((resolve) => tests.once('exit', (code) => resolve(code === null ? 1 : code)));
  try {
    await (await h.connectBrowser(endpoint)).close();
  } catch (e) {
    // Gone already (it would have failed the file that lost it): make sure.
    console.error(`the browser could not be closed: ${e.message}`);
    if (started) started.kill('SIGKILL');
  }
  await exited;
  browser.removeFolders();
  // Not process.exit: Puppeteer removes Firefox's profile once the browser
  // has exited, and the run ends when that is done.
  process.exitCode = status;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
