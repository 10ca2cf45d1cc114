// Puts the page together: page.html with page.css, the compiled tool (its
// JavaScript, and its WebAssembly as base64 text) and the page's modules
// written into it, so that the one file needs nothing else.
// Usage: node bundle.js WEB_DIR CORE_JS CORE_WASM OUT_HTML
'use strict';
const fs = require('fs');
const path = require('path');

// The page's modules, each a name bound to an object; a module uses only
// those before it, except that input (main.js) is reached at run time.
const MODULES = ['sjis.js', 'tool.js', 'model.js', 'build.js', 'render.js', 'composer.js', 'main.js'];

const [webDir, coreJs, coreWasm, outHtml] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inline script text must not close its own element early.
const inlineScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

const page = [
  "'use strict';",
  '(() => {',
  `const ROSTRIX_WASM = '${fs.readFileSync(coreWasm).toString('base64')}';`,
  ...MODULES.map((m) => `// ---- ${m}\n${read(path.join(webDir, 'src', m))}`),
  '})();',
].join('\n');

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
