// Drawing: the open files (a list to find them by, and a section of cards
// for each) and the new save's panel, from the model and from what the tool
// last said of the build. Drawing never runs the tool. A file's cards are
// made only when its section comes near the screen, so that a thousand open
// files cost a thousand short sections.
import * as Model from './model.js';
import * as Build from './build.js';
import * as Damage from './damage.js';
import * as Words from './words.js';
import { t } from './i18n.js';
import { byId as $, buttonById, inputById, selectById, el } from './dom.js';

/** @typedef {import('./model.js').OpenFile} OpenFile */
/** @typedef {import('./listing.js').ListedTeam} ListedTeam */
/** @typedef {import('./composer.js').UnitRef} UnitRef */
/** @typedef {import('./composer.js').UI} UI */

/**
 * What the drawn controls do; the page's input module gives them.
 * @typedef {{
 *   jump(file: OpenFile): void,
 *   collapse(file: OpenFile): void,
 *   close(file: OpenFile): void,
 *   pick(file: OpenFile, unit: number, name: string, byKeyboard: boolean): void,
 *   place(cell: number, dragged?: UnitRef): void | Promise<void>,
 *   unplace(k: number, cell: number): void,
 *   addWhole(file: OpenFile, team: ListedTeam, button: HTMLElement): void | Promise<void>,
 *   move(from: number, to: number, what: string): void,
 *   remove(i: number): void,
 * }} Handlers
 */

/** @param {string} name */
const unitLabel = (name) => (name === '' ? t('unit.noName') : name);
/** @param {string} name */
const teamTitle = (name) => (name === '' ? t('team.noName') : name);

/** @type {Handlers | null} */
let given = null;
const handlers = () => {
  if (!given) throw new Error('the page has no handlers yet');
  return given;
};
/**
 * Gives the drawn controls what they do.
 * @param {Handlers} h
 */
export const setHandlers = (h) => { given = h; };

// ------------------------------------------------------------ the files
/** @param {OpenFile} f */
const verdictText = (f) => Words.verdict(f.verdict);
/** @param {number} n */
export const teamCount = (n) => t('teams', { n });

/**
 * Text as the filter compares it: full-width and half-width forms alike
 * (NFKC: "ｐ１２" is "p12", half-width kana are kana), and case ignored.
 * @param {string} text
 */
export const folded = (text) => text.normalize('NFKC').toLowerCase();

/**
 * A file's names, folded once, when it is opened: its own, its player's,
 * and each team's with its units'; `all` holds them all, so that a file
 * the filter does not match is passed over at one look.
 * @typedef {{ all: string, name: string, player: string, teams: { index: number, names: string[] }[] }} Names
 * @type {WeakMap<OpenFile, Names>}
 */
const foldedNames = new WeakMap();
/**
 * @param {OpenFile} file
 * @returns {Names}
 */
function namesOf(file) {
  let names = foldedNames.get(file);
  if (!names || names.teams.length !== file.teams.length) {
    const teams = file.teams.map((t) => ({ index: t.index, names: [t.name, t.player, ...t.unitNames].map(folded) }));
    const name = folded(file.name);
    const player = folded(file.player);
    names = { all: [name, player, ...teams.flatMap((t) => t.names)].join('\n'), name, player, teams };
    foldedNames.set(file, names);
  }
  return names;
}

/**
 * Whether a file matches the filter `q` (folded), and which of its teams do
 * (null: every one).
 * @param {OpenFile} file
 * @param {string} q
 * @returns {{ file: boolean, teams: Set<number> | null }}
 */
function matches(file, q) {
  if (!q) return { file: true, teams: null };
  const names = namesOf(file);
  if (!names.all.includes(q)) return { file: false, teams: new Set() };
  if (names.name.includes(q) || names.player.includes(q)) return { file: true, teams: null };
  const teams = new Set(names.teams.filter((t) => t.names.some((n) => n.includes(q))).map((t) => t.index));
  return { file: teams.size > 0, teams };
}

/** @param {OpenFile} file */
function fileRow(file) {
  return el('li', { class: 'file-row', 'data-file': file.id },
    el('a', { href: `#file-${file.id}`, class: 'jump', text: file.name, onclick: (/** @type {Event} */ e) => { e.preventDefault(); handlers().jump(file); } }),
    el('span', { class: 'row-facts' },
      file.player ? el('span', { class: 'row-player', text: t('file.player', { player: file.player }) }) : null,
      file.player ? ' · ' : null,
      el('span', { class: `verdict ${file.verdict}` }, `${verdictText(file)} · `,
        // A count stays whole on its line ("チーム数 3", "3 teams").
        el('span', { class: 'count', text: teamCount(file.teams.length) }))),
    el('span', { class: 'row-buttons' },
      el('button', { type: 'button', class: 'collapse', text: t(file.collapsed ? 'file.expand' : 'file.collapse'),
        'aria-expanded': String(!file.collapsed), 'aria-label': t(file.collapsed ? 'file.expandName' : 'file.collapseName', { name: file.name }),
        onclick: () => handlers().collapse(file) }),
      el('button', { type: 'button', class: 'close', text: t('file.close'), 'aria-label': t('file.closeName', { name: file.name }), onclick: () => handlers().close(file) })));
}

/** @param {OpenFile} file */
function fileSection(file) {
  const section = el('section', { class: 'file', id: `file-${file.id}`, 'data-file': file.id, tabindex: '-1', 'aria-label': t('file.section', { name: file.name }) },
    el('h3', { text: file.name }));
  if (file.name !== file.given) {
    section.append(el('p', { class: 'note', text: t('file.renamed', { name: file.name, given: file.given }) }));
  }
  if (file.verdict === 'ok' || file.player) section.append(el('p', { class: 'player', text: t('file.playerHeading', { player: file.player }) }));
  if (file.verdict === 'damaged') {
    section.append(damageNote(t('file.damagedNote'), file.reasons));
  } else if (file.verdict === 'unreadable') {
    section.append(damageNote(t('file.unreadableNote'), file.reasons));
  }
  if (file.messages) section.append(el('pre', { text: file.messages }));
  section.append(el('div', { class: 'cards' }));
  return section;
}

/**
 * What is wrong with a file: each reason in plain words, the tool's own
 * text beneath it.
 * @param {string} heading
 * @param {import('./said.js').Said[]} list the reasons as rostrix -c gives them
 */
function damageNote(heading, list) {
  return el('div', { class: 'note damage', role: 'note' },
    el('p', { text: heading }),
    el('ul', {}, ...Damage.reasons(list).map((r) => el('li', {},
      el('span', { class: 'plain', text: r.plain }),
      r.tool ? el('code', { class: 'tool-words', text: r.tool }) : null))));
}

/**
 * Why a team of `file` cannot be added, in plain words; '' when it can.
 * @param {OpenFile} file
 */
export function unavailable(file) {
  if (file.verdict === 'ok') return '';
  return t('file.unavailable', { name: file.name, verdict: Words.verdict(file.verdict === 'damaged' ? 'damaged' : 'unreadable'), why: Damage.plainly(file.reasons) });
}

/**
 * A card of a file rostrix does not call sound: marked so where its teams
 * are, its Add team button unavailable (still pressed, to say why).
 * @param {HTMLElement} node
 * @param {OpenFile} file
 */
function markUnavailable(node, file) {
  node.classList.add('unavailable');
  node.querySelector('h4')?.after(el('p', { class: 'note mark', text: t('file.fromUnavailable', { verdict: Words.verdict(file.verdict) }) }));
  const add = node.querySelector('button.add');
  // A screen reader says it is unavailable; the button stays in reach so
  // that pressing it says why.
  if (add) add.setAttribute('aria-disabled', 'true');
}

/**
 * The cards of a section, made once it is near the screen.
 * @param {HTMLElement} section
 * @param {OpenFile} file
 * @param {string} q
 */
export function fillSection(section, file, q) {
  const cards = /** @type {HTMLElement} */ (section.querySelector('.cards'));
  cards.textContent = '';
  cards.hidden = file.collapsed;
  const shown = matches(file, q).teams;
  const teams = file.teams.filter((t) => !shown || shown.has(t.index));
  cards.style.setProperty('--n', String(Math.max(teams.length, 1)));
  for (const team of teams) {
    const node = card(team, file, true);
    if (file.verdict !== 'ok') markUnavailable(node, file);
    cards.append(node);
  }
  if (!file.teams.length && file.verdict !== 'unreadable') cards.append(el('p', { text: t('file.noTeam') }));
  section.dataset.filled = q;
  if (state.picked && state.picked.file === file.id) markPicked();
}

// The sections near the screen, as the observer last said: those are the
// ones a change of the filter draws again at once.
/** @type {Set<HTMLElement>} */
const nearNow = new Set();
const near = new IntersectionObserver((entries) => {
  for (const e of entries) {
    const section = /** @type {HTMLElement} */ (e.target);
    if (!e.isIntersecting) { nearNow.delete(section); continue; }
    nearNow.add(section);
    const file = Model.fileById(Number(section.dataset.file));
    if (section.dataset.filled === undefined) fillSection(section, file, state.q);
  }
}, { rootMargin: '800px 0px' });

/** @type {Map<number, { row: HTMLElement, section: HTMLElement }>} file id -> its row and section */
const drawn = new Map();

/** @type {{ q: string, picked: UnitRef | null }} */
const state = { q: '', picked: null };

/** @returns {string} the filter's text as it is applied */
export const filterText = () => state.q;

// Adds the sections and rows of newly opened files. A few files are drawn
// at once; more wait for their turn on screen.
/** @param {OpenFile[]} fresh */
export function addFiles(fresh) {
  const rows = document.createDocumentFragment();
  const sections = document.createDocumentFragment();
  const eager = Model.open().length <= 24;
  for (const file of fresh) {
    const row = fileRow(file);
    const section = fileSection(file);
    drawn.set(file.id, { row, section });
    namesOf(file);
    const shown = matches(file, state.q).file;
    row.hidden = !shown;
    section.hidden = !shown;
    rows.append(row);
    if (eager) fillSection(section, file, state.q);
    near.observe(section);
    sections.append(section);
  }
  $('file-rows').append(rows);
  $('file-list').append(sections);
  filesChanged();
  countShown();
}

function filesChanged() {
  const n = Model.open().length;
  $('no-files').hidden = n > 0;
  $('file-nav').hidden = n === 0;
}

/** @param {OpenFile} file */
export function removeFile(file) {
  const those = drawn.get(file.id);
  drawn.delete(file.id);
  if (those) {
    those.row.remove();
    near.unobserve(those.section);
    nearNow.delete(those.section);
    those.section.remove();
  }
  filesChanged();
  countShown();
}

/** @param {OpenFile} file */
export function redrawFile(file) {
  const those = drawn.get(file.id);
  if (!those) return;
  const row = fileRow(file);
  row.hidden = those.row.hidden;
  those.row.replaceWith(row);
  those.row = row;
  const section = those.section;
  const cards = /** @type {HTMLElement} */ (section.querySelector('.cards'));
  cards.hidden = file.collapsed;
  if (!file.collapsed && section.dataset.filled === undefined) fillSection(section, file, state.q);
}

/**
 * Draws every open file's row and section again, in the page's language
 * now; a section whose cards were drawn has them drawn again at once.
 */
export function redrawAll() {
  for (const [id, those] of drawn) {
    const file = Model.fileById(id);
    const row = fileRow(file);
    row.hidden = those.row.hidden;
    those.row.replaceWith(row);
    those.row = row;
    const old = those.section;
    const section = fileSection(file);
    section.hidden = old.hidden;
    /** @type {HTMLElement} */ (section.querySelector('.cards')).hidden = file.collapsed;
    near.unobserve(old);
    old.replaceWith(section);
    those.section = section;
    if (nearNow.delete(old)) nearNow.add(section);
    if (old.dataset.filled !== undefined) fillSection(section, file, state.q);
    near.observe(section);
  }
  countShown();
}

/**
 * Says how many files the filter shows, to a screen reader too.
 * @param {number} [shown] how many; counted from the rows when not given
 */
function countShown(shown) {
  const files = Model.open();
  if (!state.q) { $('filter-count').textContent = t('files.open', { n: files.length }); return; }
  const n = shown ?? files.filter((f) => matches(f, state.q).file).length;
  $('filter-count').textContent = t('files.match', { n, total: files.length });
}

// A change of the filter is drawn a share of the files a frame: those near
// the screen first, the others in the frames after, so that the answer is
// on screen at once however many files are open (each frame lays out the
// rows and sections of one share only). Meanwhile the page's body is marked
// data-drawing.
const SHARE = 100;
let filtering = 0;

/**
 * Shows the files and teams that match `text`. Only the sections near the
 * screen have their cards drawn again; the others lose theirs, drawn anew
 * when they come near.
 * @param {string} text
 */
export function applyFilter(text) {
  const q = folded(text).trim();
  state.q = q;
  const run = ++filtering;
  const files = Model.open();
  const first = files.filter((f) => { const s = drawn.get(f.id)?.section; return s && nearNow.has(s); });
  const order = [...first, ...files];
  let at = 0;
  const share = () => {
    if (run !== filtering) return;
    for (const end = Math.min(order.length, at + SHARE); at < end; at++) showMatches(order[at], q);
    // The next share waits until this one is painted.
    if (at < order.length) { document.body.dataset.drawing = 'true'; requestAnimationFrame(() => setTimeout(share, 0)); return; }
    delete document.body.dataset.drawing;
  };
  share();
  countShown(q ? files.filter((f) => matches(f, q).file).length : files.length);
}

/**
 * Shows or hides a file's row and section as the filter `q` asks.
 * @param {OpenFile} file
 * @param {string} q
 */
function showMatches(file, q) {
  const those = drawn.get(file.id);
  if (!those) return;
  const { row, section } = those;
  const m = matches(file, q);
  if (row.hidden === m.file) { row.hidden = !m.file; section.hidden = !m.file; }
  if (section.dataset.filled === undefined || section.dataset.filled === q) return;
  if (m.file && nearNow.has(section)) fillSection(section, file, q);
  else {
    /** @type {HTMLElement} */ (section.querySelector('.cards')).textContent = '';
    delete section.dataset.filled;
  }
}

/**
 * A team's formation: nine cells, numbered from 0 by rows.
 * @param {ListedTeam} team
 * @param {{ id: number, name: string }} file
 * @param {boolean} interactive
 */
function grid(team, file, interactive) {
  /** @typedef {{ unit: number, cell: number, name: string }} Entry */
  /** @type {Entry[][]} */
  const byCell = Array.from({ length: 9 }, () => []);
  /** @type {Entry[]} */
  const stray = [];
  /** @type {string[]} */
  const said = [];
  team.slots.forEach((slot, k) => {
    if (slot.unit < 0) return;
    const entry = { ...slot, name: team.unitNames[k] };
    if (slot.cell >= 0 && slot.cell < 9) byCell[slot.cell].push(entry); else stray.push(entry);
    said.push(t('grid.onCell', { unit: unitLabel(entry.name), cell: slot.cell }));
  });
  // One summary for a screen reader in place of nine cells, most of them
  // empty; the cells themselves carry no text but their units' names.
  const node = el('div', {
    class: 'grid', role: 'group',
    'aria-label': t('grid.label', { units: said.length ? said.join(t('list.join')) : t('grid.noUnit') }),
  });
  byCell.forEach((units, cell) => {
    const c = el('div', { class: units.length ? 'cell' : 'cell empty', 'data-cell': cell });
    for (const u of units) {
      if (interactive) {
        c.append(el('button', {
          type: 'button', class: 'unit', draggable: 'true', text: unitLabel(u.name),
          'aria-label': t('grid.unitLabel', { unit: unitLabel(u.name), number: u.unit, file: file.name, cell }),
          'data-file': file.id, 'data-unit': u.unit,
          onclick: (/** @type {MouseEvent} */ e) => handlers().pick(/** @type {OpenFile} */ (file), u.unit, u.name, e.detail === 0),
          ondragstart: (/** @type {DragEvent} */ e) => {
            if (!e.dataTransfer) return;
            e.dataTransfer.setData('application/x-rostrix-unit', JSON.stringify({ file: file.id, unit: u.unit, name: u.name }));
            e.dataTransfer.effectAllowed = 'copy';
          },
        }));
      } else {
        c.append(el('span', { class: 'unit', text: unitLabel(u.name) }));
      }
    }
    node.append(c);
  });
  const wrap = el('div', { class: 'grid-wrap' }, node);
  for (const u of stray) wrap.append(el('p', { class: 'note', text: t('grid.stray', { unit: unitLabel(u.name), cell: u.cell }) }));
  return wrap;
}

/**
 * @param {ListedTeam} team
 * @param {{ id: number, name: string }} file
 * @param {boolean} interactive
 */
function card(team, file, interactive) {
  const title = teamTitle(team.name);
  const node = el('article', { class: 'card', 'aria-label': t('team.card', { index: team.index, title }) },
    el('h4', { text: t('team.heading', { index: team.index, title }) }),
    el('p', { class: 'who', text: t('file.player', { player: team.player }) }),
    grid(team, file, interactive));
  if (interactive) {
    node.append(el('div', { class: 'row' }, el('button', {
      type: 'button', class: 'add', text: t('team.add'),
      'aria-label': t('team.addLabel', { index: team.index, title, file: file.name }),
      onclick: (/** @type {Event} */ e) => handlers().addWhole(/** @type {OpenFile} */ (file), team, /** @type {HTMLElement} */ (e.currentTarget)),
    })));
  }
  return node;
}

/** @type {HTMLElement[]} the units marked as picked */
let marked = [];
/**
 * Marks the picked unit wherever it is drawn.
 * @param {UnitRef | null} [picked]
 */
export function markPicked(picked = state.picked) {
  state.picked = picked;
  for (const n of marked) { n.classList.remove('picked'); n.removeAttribute('aria-pressed'); }
  marked = [];
  if (!picked) return;
  const section = drawn.get(picked.file)?.section;
  if (!section) return;
  section.querySelectorAll(`button.unit[data-unit="${picked.unit}"]`).forEach((n) => {
    marked.push(/** @type {HTMLElement} */ (n));
    n.classList.add('picked');
    n.setAttribute('aria-pressed', 'true');
  });
}

// ----------------------------------------------------------- the build
/**
 * @param {import('./model.js').NewTeam} nt
 * @param {ListedTeam} [made] the team as the tool put it in the new save
 */
function teamText(nt, made) {
  if (nt.kind === 'whole') {
    const file = Model.fileById(nt.file);
    const team = /** @type {ListedTeam} */ (file.teams.find((x) => x.index === nt.index));
    return t('build.wholeTeam', { title: teamTitle(team.name), player: team.player, index: nt.index, file: file.name });
  }
  // An automatic name of '' is none that a script keeps: the team's line
  // names none, and the name shown is the one the save gets, as the tool
  // lists it, with why it is not an automatic one.
  const unnamed = nt.auto === '' && made && made.name.length ? made.name
    : nt.auto === '' ? t('build.autoNone') : t('team.noName');
  const name = nt.name.length ? nt.name : nt.auto ? t('build.auto', { name: nt.auto }) : unnamed;
  const player = nt.player.length ? nt.player : t('build.defaultPlayer');
  // The cells are those the save really gets, which the repair may have
  // changed, as the tool lists them.
  const cellOf = (/** @type {number} */ k) => (made && made.slots[k] && made.slots[k].cell >= 0 ? made.slots[k].cell : nt.slots[k].cell);
  const slots = nt.slots.map((s, k) => t(cellOf(k) !== s.cell ? 'build.slotMoved' : 'build.slot', { slot: k, unit: unitLabel(s.name), cell: cellOf(k), from: s.cell }));
  return t('build.composedTeam', { name, player, slots: slots.join(t('list.join')) });
}

/**
 * @param {import('./model.js').Build} b
 * @param {ListedTeam[] | undefined} made the teams of the new save as the tool lists them
 */
function teamList(b, made) {
  const list = $('team-list');
  list.textContent = '';
  b.teams.forEach((nt, i) => {
    list.append(el('li', { 'data-i': i, tabindex: '-1' },
      el('span', { class: 'what', text: teamText(nt, made && made[i]) }),
      el('div', { class: 'row' },
        el('button', { type: 'button', text: t('build.up'), disabled: i === 0, 'data-i': i, 'data-what': 'up', 'aria-label': t('build.upLabel', { i }), onclick: () => handlers().move(i, i - 1, 'up') }),
        el('button', { type: 'button', text: t('build.down'), disabled: i === b.teams.length - 1, 'data-i': i, 'data-what': 'down', 'aria-label': t('build.downLabel', { i }), onclick: () => handlers().move(i, i + 1, 'down') }),
        el('button', { type: 'button', text: t('build.remove'), 'data-i': i, 'data-what': 'remove', 'aria-label': t('build.removeLabel', { i }), onclick: () => handlers().remove(i) }))));
  });
  $('no-teams').hidden = b.teams.length > 0;
}

/**
 * @param {import('./model.js').Build} b
 * @param {UnitRef | null} picked
 */
function composer(b, picked) {
  const g = $('composer');
  const active = /** @type {HTMLElement | null} */ (document.activeElement);
  const focused = active && g.contains(active) ? active.dataset.cell : undefined;
  g.textContent = '';
  for (let cell = 0; cell < 9; cell++) {
    const here = b.slots.map((s, k) => ({ ...s, k })).filter((s) => s.cell === cell);
    const node = el('div', { class: here.length ? 'cell' : 'cell empty', 'data-cell': cell });
    const label = here.length ? t('compose.cellUnits', { cell, units: here.map((s) => unitLabel(s.name)).join(t('list.join')) }) : t('compose.cellEmpty', { cell });
    node.append(el('button', {
      type: 'button', class: 'place', text: t('compose.cell', { cell }), 'data-cell': cell,
      'aria-label': t('compose.cellLabel', { where: label }), onclick: () => handlers().place(cell),
    }));
    for (const s of here) {
      // The name a screen reader says begins with the text on the chip,
      // so that a player who speaks the visible text reaches it.
      // Every unit on the cell is shown, one under the other, with its
      // slot and its own Remove.
      node.append(el('button', {
        type: 'button', class: here.length > 1 ? 'chip shared' : 'chip', 'data-file': s.file, 'data-unit': s.unit,
        'aria-label': t('compose.chipLabel', { slot: s.k, unit: unitLabel(s.name), cell }), onclick: () => handlers().unplace(s.k, cell),
      }, t('compose.chip', { slot: s.k, unit: unitLabel(s.name) }), el('span', { class: 'remove', text: t('compose.remove') })));
    }
    node.addEventListener('dragover', (event) => {
      if (event.dataTransfer && event.dataTransfer.types.includes('application/x-rostrix-unit')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        node.classList.add('over');
      }
    });
    node.addEventListener('dragleave', () => node.classList.remove('over'));
    node.addEventListener('drop', (event) => {
      const data = event.dataTransfer ? event.dataTransfer.getData('application/x-rostrix-unit') : '';
      if (!data) return;
      event.preventDefault();
      event.stopPropagation();
      node.classList.remove('over');
      const { file, unit, name } = JSON.parse(data);
      handlers().place(cell, { file, unit, name });
    });
    g.append(node);
  }
  if (focused !== undefined) /** @type {HTMLElement | null} */ (g.querySelector(`.place[data-cell="${focused}"]`))?.focus();
  buttonById('c-add').disabled = b.slots.length === 0;
  buttonById('c-clear').disabled = b.slots.length === 0 && !picked;
  $('picked').textContent = picked
    ? t('compose.picked', { unit: unitLabel(picked.name), number: picked.unit, file: Model.fileById(picked.file).name })
    : t('compose.noPick');
}

/**
 * Draws the new save's panel: build `b` and what the tool made of it.
 * @param {import('./model.js').Build} b
 * @param {import('./build.js').Made} result
 * @param {UI} ui
 */
export function build(b, result, ui) {
  teamList(b, result.ok ? result.teams : undefined);
  composer(b, ui.picked);
  markPicked(ui.picked);
  buttonById('undo').disabled = !Model.canUndo();
  buttonById('redo').disabled = !Model.canRedo();
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=repair]'))) r.checked = r.value === b.repair;
  selectById('auto-name').value = b.auto;
  if (document.activeElement !== $('out-name')) inputById('out-name').value = b.outName;
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=system]'))) r.checked = r.value === ui.system;

  const limits = $('limits');
  const preview = $('preview');
  const commands = $('commands');
  const scripts = $('scripts');
  preview.textContent = '';
  commands.textContent = '';
  scripts.textContent = '';
  $('messages').textContent = result.messages || '';
  $('out-name-note').textContent = result.problem || '';
  $('out-name').setAttribute('aria-invalid', result.problem ? 'true' : 'false');
  limits.classList.toggle('over', !result.ok && !result.empty);
  $('refusal').textContent = !result.ok && !result.empty ? t('build.nothing', { why: result.why || '' }) : '';
  if (result.empty) limits.textContent = t('build.noTeamYet');
  else if (result.problem) limits.textContent = t('build.otherName', { problem: result.problem });
  else if (result.ok) limits.textContent = t('build.made', { teams: teamCount((result.teams || []).length), units: t('units', { n: result.units || 0 }) });
  else limits.textContent = t('build.refused', { why: result.why || '' });

  for (const r of result.runs) {
    // A name the page refuses gets no command either: run by hand, it would
    // write over the open file the note names.
    const problem = result.problem ? t('build.noCommand', { problem: result.problem }) : Build.commandProblem(r, ui.system);
    commands.append(problem ? el('p', { class: 'note command-refused', text: problem }) : commandLine(Build.command(r, ui.system), result.runs.length > 1 ? commands.childElementCount + 1 : 0));
    scripts.append(el('h4', { text: r.script }),
      el('pre', { class: 'script', tabindex: '0', 'aria-label': t('scripts.label', { name: r.script }), text: Build.text(r.lines) }));
  }
  $('dl-script').textContent = t(result.runs.length > 1 ? 'output.scripts' : 'output.script');
  buttonById('dl-save').disabled = !result.ok || Boolean(result.problem);
  buttonById('dl-script').disabled = !result.ok || Boolean(result.problem);
  if (result.ok && result.teams) {
    const previewFile = { id: -1, name: b.outName };
    const cards = el('div', { class: 'cards preview-cards' });
    cards.style.setProperty('--n', String(Math.max(result.teams.length, 1)));
    for (const team of result.teams) cards.append(card(team, previewFile, false));
    preview.append(cards);
  }
  $('bar-counts').textContent = t('bar.counts', { n: Model.open().length, teams: teamCount(b.teams.length) }) + (ui.picked ? t('bar.picked', { unit: unitLabel(ui.picked.name) }) : '');
}

/**
 * A command as shown: its text, and a button that copies it.
 * @param {string} text
 * @param {number} n its number among several, 0 when it is the only one
 */
function commandLine(text, n) {
  // Each word its own box, so that a line breaks at a space and not at a
  // hyphen inside a file name; the text, and so a copy, stays the same.
  const code = el('code', {}, ...text.split(/( +)/).map((w, i) => (i % 2 ? w : el('span', { class: 'word', text: w }))));
  const copy = el('button', {
    type: 'button', class: 'copy', text: t('commands.copy'), 'aria-label': n ? t('commands.copyN', { n }) : t('commands.copyOne'),
    onclick: async () => {
      let done;
      try {
        await navigator.clipboard.writeText(text);
        done = true;
      } catch {
        // Without the clipboard's interface (or its permission), the
        // command is selected and copied as a selection.
        const range = document.createRange();
        range.selectNodeContents(code);
        const sel = getSelection();
        sel?.removeAllRanges();
        sel?.addRange(range);
        done = document.execCommand('copy');
      }
      toast(t(done ? 'commands.copiedNote' : 'commands.notCopied'));
      if (done) { copy.textContent = t('commands.copied'); setTimeout(() => { copy.textContent = t('commands.copy'); }, 1500); }
    },
  });
  return el('div', { class: 'command' }, code, copy);
}

/** @type {ReturnType<typeof setTimeout> | undefined} */
let toastTimer;
/**
 * Says `text` for a moment at the foot of the screen.
 * @param {string} text
 */
export function toast(text) {
  const t = $('toast');
  t.textContent = text;
  t.classList.add('shown');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => t.classList.remove('shown'), 4000);
}

