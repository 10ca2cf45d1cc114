// Puts the page together: page.html with page.css, the compiled tool and
// page.js written into it, so that the one file needs nothing else.
// Usage: node bundle.js WEB_DIR CORE_JS OUT_HTML
'use strict';
const fs = require('fs');
const path = require('path');

const [webDir, coreJs, outHtml] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inline script text must not close its own element early.
const inlineScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

let html = read(path.join(webDir, 'page.html'));
const parts = {
  '/*@style@*/': read(path.join(webDir, 'page.css')),
  '/*@core@*/': inlineScript(read(coreJs)),
  '/*@page@*/': inlineScript(read(path.join(webDir, 'page.js'))),
};
for (const [mark, text] of Object.entries(parts)) {
  if (!html.includes(mark)) throw new Error(`page.html lacks ${mark}`);
  html = html.split(mark).join(text);
}
fs.writeFileSync(outHtml, html);
console.log(`${outHtml}: ${fs.statSync(outHtml).size} bytes`);
