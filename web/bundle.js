// Puts the page together: esbuild bundles the page's modules (web/src/main.js
// and what it imports) into one script, and the worker's (web/src/worker.js)
// into another, whose text the page's script carries; this script then
// writes page.html with page.css, the compiled tool's JavaScript and the
// page's script inside it, so that the one file needs nothing else. The
// compiled tool's WebAssembly reaches the page's script as base64 text.
// Usage: node bundle.js WEB_DIR CORE_JS CORE_WASM OUT_HTML
'use strict';
const fs = require('fs');
const path = require('path');

// esbuild as web/package-lock.json pins it, never another copy on NODE_PATH.
let esbuild;
try {
  esbuild = require(path.join(__dirname, 'node_modules', 'esbuild'));
} catch {
  console.error('bundle.js: esbuild is not installed: run npm ci in web/ (scripts/web.sh does)');
  process.exit(1);
}

const [webDir, coreJs, coreWasm, outHtml] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inline script text must not close its own element early.
const inlineScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

// The modules made here: "rostrix:NAME" is the text given for NAME.
const madeHere = (texts) => ({
  name: 'rostrix',
  setup(build) {
    build.onResolve({ filter: /^rostrix:/ }, (args) => ({ path: args.path, namespace: 'rostrix' }));
    build.onLoad({ filter: /.*/, namespace: 'rostrix' }, (args) => {
      const name = args.path.slice('rostrix:'.length);
      if (!(name in texts)) return { errors: [{ text: `no module ${args.path}` }] };
      return { contents: texts[name], loader: 'text' };
    });
  },
});

async function bundle(entry, texts) {
  const result = await esbuild.build({
    entryPoints: [path.join(webDir, 'src', entry)],
    bundle: true,
    format: 'iife',
    target: ['es2022'],
    charset: 'utf8',
    legalComments: 'none',
    write: false,
    logLevel: 'warning',
    plugins: [madeHere(texts)],
  });
  return result.outputFiles[0].text;
}

(async () => {
  const worker = await bundle('worker.js', {});
  const page = await bundle('main.js', { wasm: fs.readFileSync(coreWasm).toString('base64'), worker });

  let html = read(path.join(webDir, 'page.html'));
  const parts = {
    '/*@style@*/': read(path.join(webDir, 'page.css')),
    '/*@core@*/': inlineScript(read(coreJs)),
    '/*@page@*/': inlineScript(page),
  };
  for (const [mark, text] of Object.entries(parts)) {
    if (!html.includes(mark)) throw new Error(`page.html lacks ${mark}`);
    html = html.split(mark).join(text);
  }
  fs.writeFileSync(outHtml, html);
  console.log(`${outHtml}: ${fs.statSync(outHtml).size} bytes`);
})().catch((e) => { console.error(e.message || e); process.exit(1); });
