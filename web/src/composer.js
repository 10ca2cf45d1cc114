// The composer: picking a unit, putting it on a cell of the grid, taking it
// off, and adding the composed team. A pick is not part of the new save; the
// grid is, so placing a unit can be undone.
import * as Model from './model.js';
import * as Build from './build.js';
import * as Damage from './damage.js';
import { toast } from './render.js';
import { verdict } from './words.js';
import { t, language } from './i18n.js';
import { showView } from './view.js';
import { byId as $, inputById } from './dom.js';

/** @typedef {import('./model.js').Build} NewSave */
/** @typedef {import('./model.js').OpenFile} OpenFile */

/**
 * A unit of an open file: the file's id, the unit's number and its name.
 * @typedef {{ file: number, unit: number, name: string }} UnitRef
 */

/**
 * The page's passing state: the unit picked (and where it was picked from
 * the keyboard, to go back to), and the system scripts are written for.
 * @typedef {{ picked: UnitRef | null, pickedFrom: { file: number, unit: number } | null, system: string }} UI
 */

// Picks a unit, or puts it down when it is the one already picked. From
// the keyboard, the focus goes to the grid, so that a unit is placed in a
// few key presses whatever is open.
/**
 * @param {UI} ui
 * @param {OpenFile} file
 * @param {number} unit
 * @param {string} name
 * @param {boolean} byKeyboard
 */
export function pick(ui, file, unit, name, byKeyboard) {
  const f = Model.fileById(file.id);
  if (f.verdict !== 'ok') {
    toast(t('compose.notPicked', { file: f.name, verdict: verdict(f.verdict), why: Damage.plainly(f.reasons) }));
    return;
  }
  if (ui.picked && ui.picked.file === file.id && ui.picked.unit === unit) { ui.picked = null; ui.pickedFrom = null; return; }
  ui.picked = { file: file.id, unit, name };
  ui.pickedFrom = byKeyboard ? { file: file.id, unit } : null;
  if (byKeyboard) {
    showView('build');
    const b = Model.build();
    const free = [4, 1, 7, 3, 5, 0, 2, 6, 8].find((c) => !b.slots.some((s) => s.cell === c));
    /** @type {HTMLElement | null} */ ($('composer').querySelector(`.place[data-cell="${free === undefined ? 4 : free}"]`))?.focus();
  }
}

/**
 * Puts the picked unit down; returns it, to go back to.
 * @param {UI} ui
 * @returns {UnitRef | null}
 */
export function putDown(ui) {
  const was = ui.picked;
  ui.picked = null;
  ui.pickedFrom = null;
  return was;
}

// Puts the picked (or dragged) unit on a cell. A unit already on the grid
// moves there; the pick is released.
/**
 * @param {UI} ui
 * @param {number} cell
 * @param {UnitRef} [dragged]
 * @returns {{ build: NewSave, back: { file: number, unit: number } | null } | null}
 */
export function place(ui, cell, dragged) {
  const ref = dragged || ui.picked;
  const note = $('c-note');
  if (!ref) { note.textContent = t('compose.pickFirst'); return null; }
  const f = Model.fileById(ref.file);
  if (f.verdict !== 'ok') { note.textContent = t('compose.unusable', { file: f.name, verdict: verdict(f.verdict), why: Damage.plainly(f.reasons) }); return null; }
  const b = Model.build();
  const at = b.slots.findIndex((s) => s.file === ref.file && s.unit === ref.unit);
  let slots;
  if (at >= 0) slots = b.slots.map((s, k) => (k === at ? { ...s, cell } : s));
  else if (b.slots.length >= 3) { note.textContent = t('compose.full'); return null; }
  else slots = [...b.slots, { file: ref.file, unit: ref.unit, name: ref.name, cell }];
  note.textContent = '';
  const back = ui.pickedFrom;
  if (!dragged) { ui.picked = null; ui.pickedFrom = null; }
  return { build: { ...b, slots }, back };
}

/**
 * The build with slot `k` taken off the grid.
 * @param {number} k
 * @returns {NewSave}
 */
export const unplace = (k) => { const b = Model.build(); return { ...b, slots: b.slots.filter((_, i) => i !== k) }; };

// The typed names, as text: the tool says whether it can write them.
/** @returns {{ player: string, name: string }} */
const typedNames = () => ({ player: inputById('c-player').value, name: inputById('c-name').value });

// As a name is typed, its note says how long it may be and what the tool
// would save of it, both as the tool shows them.
export function namesAsTyped() {
  const names = typedNames();
  const slots = Build.trySlots();
  const sizes = Build.nameSizes();
  const kept = slots.length ? Build.namesKept(slots, names.player, names.name) : null;
  for (const [id, key] of /** @type {const} */ ([['c-player', 'player'], ['c-name', 'name']])) {
    const size = sizes ? t('compose.sizes', sizes[key]) : '';
    // In English a note that begins a sentence here begins with a capital.
    const note = kept && kept[key] ? kept[key] : '';
    const said = note ? ` ${language() === 'en' ? note.replace(/^r/, 'R') : note}` : '';
    $(`${id}-note`).textContent = `${size}${said}`.trim();
    $(id).setAttribute('aria-invalid', kept && kept[key] ? 'true' : 'false');
  }
}

// The build with the composed team added, or null after a note saying why
// not. The tool itself says whether it keeps the names as typed.
/** @returns {NewSave | null} */
export function add() {
  const b = Model.build();
  if (!b.slots.length) return null;
  const names = typedNames();
  const slots = b.slots.map((s) => ({ ...s }));
  const kept = Build.namesKept(slots, names.player, names.name);
  if (kept) {
    $('c-player-note').textContent = kept.player ? t('compose.playerKept', { note: kept.player }) : '';
    $('c-name-note').textContent = kept.name ? t('compose.nameKept', { note: kept.name }) : '';
    $('c-player').setAttribute('aria-invalid', kept.player ? 'true' : 'false');
    $('c-name').setAttribute('aria-invalid', kept.name ? 'true' : 'false');
    $('c-note').textContent = kept.line || t('compose.changeNames');
    return null;
  }
  for (const id of ['c-player', 'c-name']) {
    $(`${id}-note`).textContent = '';
    $(id).setAttribute('aria-invalid', 'false');
  }
  /** @type {import('./model.js').ComposedTeam} */
  const team = { kind: 'composed', player: names.player, name: names.name, auto: null, slots };
  if (b.auto && !names.name.length) team.auto = Build.autoName(team, b.auto);
  return { ...b, teams: [...b.teams, team], slots: [], typed: names };
}

