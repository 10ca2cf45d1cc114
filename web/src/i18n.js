// The page's words in the player's language: a message by name from the
// catalogue of that language (i18n/en.js, i18n/ja.js), its {placeholders}
// filled. Numbers are written as the language writes them, and a message
// that counts takes the plural form its {n} asks for. The language is the
// first of the browser's that the page speaks, unless the player chose one
// here, which is kept for the next visit.
import en from './i18n/en.js';
import ja from './i18n/ja.js';

/** @typedef {Record<string, string | Record<string, string>>} Catalogue */
/** @type {Record<string, Catalogue>} */
export const CATALOGUES = { ja, en };
export const LANGUAGES = /** @type {const} */ (['ja', 'en']);
// Where the choice is kept: a page opened from file:// keeps it too.
const KEPT = 'rostrix-language';

let lang = 'en';
let plurals = new Intl.PluralRules('en');
let plain = new Intl.NumberFormat('en', { useGrouping: false });
let grouping = new Intl.NumberFormat('en');

/** @returns {string} the page's language now: 'ja' or 'en' */
export const language = () => lang;

/**
 * The language to start in: the one kept, or else the first of `wanted`
 * (the browser's languages) that the page speaks, or else English.
 * @param {readonly string[]} wanted
 * @param {string | null} kept
 */
export function pickLanguage(wanted, kept) {
  if (kept && Object.hasOwn(CATALOGUES, kept)) return kept;
  for (const tag of wanted) {
    const primary = tag.toLowerCase().split('-')[0];
    if (Object.hasOwn(CATALOGUES, primary)) return primary;
  }
  return 'en';
}

/** @returns {string | null} the language the player chose here, if any */
export function keptLanguage() {
  try {
    return localStorage.getItem(KEPT);
  } catch {
    // Storage refused (a browser's privacy setting): nothing is kept.
    return null;
  }
}

/**
 * Makes `next` the page's language; `keep` remembers it for the next visit.
 * @param {string} next
 * @param {boolean} [keep]
 */
export function setLanguage(next, keep = false) {
  lang = Object.hasOwn(CATALOGUES, next) ? next : 'en';
  plurals = new Intl.PluralRules(lang);
  plain = new Intl.NumberFormat(lang, { useGrouping: false });
  grouping = new Intl.NumberFormat(lang);
  document.documentElement.lang = lang;
  if (keep) {
    try { localStorage.setItem(KEPT, lang); } catch { /* not kept: the page still speaks it now */ }
  }
}

/**
 * A size or count, grouped by thousands as the language groups them.
 * @param {number} n
 */
export const grouped = (n) => grouping.format(n);

/**
 * The message `key` with its placeholders filled from `values`: a number
 * is written in the language's digits, without grouping (a team or unit
 * number is a label, not an amount); pass grouped(n) for an amount.
 * @param {string} key
 * @param {Record<string, string | number>} [values]
 * @returns {string}
 */
export function t(key, values = {}) {
  const found = CATALOGUES[lang][key] ?? CATALOGUES.en[key];
  if (found === undefined) throw new Error(`the page has no message ${key}`);
  let text;
  if (typeof found === 'string') text = found;
  else {
    const n = typeof values.n === 'number' ? values.n : 0;
    text = found[plurals.select(n)] ?? found.other;
  }
  return text.replace(/\{(\w+)\}/g, (whole, name) => {
    const v = values[name];
    if (v === undefined) return whole;
    return typeof v === 'number' ? plain.format(v) : v;
  });
}

/**
 * Writes the page's own words into its fixed elements: data-i18n names the
 * message of an element's text, data-i18n-label that of its aria-label.
 * @param {ParentNode} root
 */
export function translate(root) {
  for (const node of root.querySelectorAll('[data-i18n]')) node.textContent = t(/** @type {string} */ (node.getAttribute('data-i18n')));
  for (const node of root.querySelectorAll('[data-i18n-label]')) node.setAttribute('aria-label', t(/** @type {string} */ (node.getAttribute('data-i18n-label'))));
  document.title = t('page.title');
}
