// The page's two catalogues against each other and against the code: the
// same messages in Japanese and English, each with the same placeholders,
// every message used somewhere and no message used that is missing.
// Runs under Node alone: node --test checks/ (ctest runs it as page-catalogue).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const web = path.join(__dirname, '..');
const load = async (lang) => (await import(pathToFileURL(path.join(web, 'src', 'i18n', `${lang}.js`)).href)).default;

// The forms of a message: itself, or each of its plural forms.
const forms = (message) => (typeof message === 'string' ? [message] : Object.values(message));
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]);
const placeholdersOf = (message) => [...new Set(forms(message).flatMap(placeholders))].sort();

// The string literals given, at the outermost level, as the first argument
// of t(...), as the key of a step ({ key: '...' }), or named by the page's
// data-i18n attributes: the messages the code asks for.
function firstArgument(text, from) {
  let depth = 0;
  let i = from;
  const literals = [];
  for (; i < text.length; i++) {
    const c = text[i];
    if (c === "'" || c === '`') {
      const end = text.indexOf(c, i + 1);
      if (depth === 0 && c === "'") literals.push(text.slice(i + 1, end));
      i = end;
    } else if ('([{'.includes(c)) depth++;
    else if (')]}'.includes(c)) { if (depth === 0) break; depth--; } else if (c === ',' && depth === 0) break;
  }
  return literals;
}
function keysAsked() {
  const asked = new Map();
  const note = (key, where) => { if (!asked.has(key)) asked.set(key, where); };
  const files = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) { if (e.name !== 'i18n') walk(p); } else if (e.name.endsWith('.js')) files.push(p);
    }
  };
  walk(path.join(web, 'src'));
  for (const file of files) {
    const text = fs.readFileSync(file, 'utf8');
    const where = path.relative(web, file);
    for (const m of text.matchAll(/(?<![\w.$])t\(/g)) for (const key of firstArgument(text, m.index + 2)) note(key, where);
    for (const m of text.matchAll(/\bkey: /g)) for (const key of firstArgument(text, m.index + 5)) note(key, where);
  }
  const page = fs.readFileSync(path.join(web, 'page.html'), 'utf8');
  for (const m of page.matchAll(/data-i18n(?:-label)?="([^"]+)"/g)) note(m[1], 'page.html');
  return asked;
}

test('the Japanese and English catalogues hold the same messages, with the same placeholders', async () => {
  const [en, ja] = await Promise.all([load('en'), load('ja')]);
  assert.deepEqual(Object.keys(ja).sort(), Object.keys(en).sort());
  for (const key of Object.keys(en)) {
    assert.deepEqual(placeholdersOf(ja[key]), placeholdersOf(en[key]), `placeholders of ${key}`);
    for (const form of [...forms(en[key]), ...forms(ja[key])]) assert.ok(form.trim().length || key === 'list.join', `${key} is empty`);
    // A message that counts has a form for one and one for the rest, and
    // each names the count.
    if (typeof en[key] !== 'string') {
      assert.deepEqual(Object.keys(en[key]).sort(), ['one', 'other'], `English forms of ${key}`);
      for (const form of forms(en[key])) assert.match(form, /\{n\}/, `${key}: ${form}`);
    }
  }
});

test('every message is asked for by the page, and the page asks for no message that is missing', async () => {
  const en = await load('en');
  const asked = keysAsked();
  const missing = [...asked].filter(([key]) => !Object.hasOwn(en, key)).map(([key, where]) => `${key} (${where})`);
  assert.deepEqual(missing, [], 'asked for, but in no catalogue');
  const unused = Object.keys(en).filter((key) => !asked.has(key));
  assert.deepEqual(unused, [], 'in the catalogues, but asked for nowhere');
});
