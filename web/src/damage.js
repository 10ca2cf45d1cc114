// What rostrix -c says is wrong with a file, in a player's words beside the
// tool's own. The words come from each reason's code and values (words.js),
// so the page knows no size, header or checksum of its own; a reason whose
// code it does not know is shown as the tool wrote it.
import * as Words from './words.js';
import { t } from './i18n.js';

/** @typedef {import('./said.js').Said} Said */

/**
 * One reason: the player's words, and the tool's own text ('' where the
 * reason is the page's own, or the words are the tool's).
 * @typedef {{ plain: string, tool: string }} Reason
 */

// The page's own reasons (a file the browser did not hand over, one too
// large, one rostrix said nothing of): their text is the page's English, not
// the tool's, and is not shown beneath the page's words.
const PAGE_OWN = new Set(['not-read', 'too-large', 'said-nothing']);

/**
 * The reasons of a check, each in plain words with the tool's text beside.
 * @param {Said[]} list
 * @returns {Reason[]}
 */
export const reasons = (list) => list.map((r) => {
  const plain = Words.reason(r);
  const tool = typeof r.text === 'string' && r.text !== plain && !PAGE_OWN.has(String(r.code)) ? r.text : '';
  return { plain, tool };
});

/**
 * The reasons in a player's words, in one line.
 * @param {Said[]} list
 */
export const plainly = (list) => reasons(list).map((r) => r.plain).join(t('list.joinReasons'));
