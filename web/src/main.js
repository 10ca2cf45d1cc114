// Start-up and input: opening files, the buttons and keys, the two views of
// a narrow screen, and the scripting hook. Every change to the new save goes
// through change(), which records it for undo, has the tool make the build
// once and draws the panel from the result.
import * as Tool from './runner.js';
import * as Model from './model.js';
import * as Build from './build.js';
import * as Render from './render.js';
import * as Composer from './composer.js';
import { showView } from './view.js';
import { byId as $, inputById, selectById, el } from './dom.js';

/** @typedef {import('./model.js').OpenFile} OpenFile */
/** @typedef {import('./model.js').Build} NewSave */

/** @type {import('./composer.js').UI} */
const ui = {
  picked: null, pickedFrom: null,
  system: /Windows/i.test(navigator.userAgent) ? 'windows' : 'posix',
};
/** @type {import('./build.js').Made} */
let result = { runs: [], ok: false, empty: true, messages: '' };
const LARGEST = 64 * 1024 * 1024;     // a file this large is not opened: no save comes near it

function redraw() { Render.build(Model.build(), result, ui); }
function remake() { result = Build.make(Model.build()); redraw(); }
/**
 * Makes `next` the new save, as the step `step` (named in the notes of
 * Undo and Redo).
 * @param {NewSave | null} next
 * @param {string} [step]
 */
function change(next, step = 'a change') {
  if (!next || next === Model.build()) { redraw(); return; }
  Model.change({ ...next, step });
  remake();
}

// An add is first tried: when the tool would refuse the build with it, and
// takes the build as it stands, the add is not made, and `note` says why.
/**
 * @param {NewSave} next
 * @param {string} step
 * @param {(why: string) => void} note
 * @returns {boolean} whether the add was made
 */
function tryAdd(next, step, note) {
  const trial = Build.make({ ...next, step });
  if (!trial.ok && !trial.empty && !trial.problem && trial.why && (result.ok || result.empty)) {
    note(`Not added: rostrix would refuse the new save with it: ${trial.why}`);
    return false;
  }
  Model.change({ ...next, step });
  result = trial;
  redraw();
  return true;
}
/** @param {string} name */
const unitName = (name) => (name === '' ? '(no name)' : name);

// ------------------------------------------------------------ opening
// Files are opened a batch at a time, the first batch small, and the page
// answers between batches: with a thousand files the first ones are on
// screen and usable while the rest are still being read.
const FIRST_BATCH = 40;
const BATCH = 150;
/** @type {Promise<void>} */
let opening = Promise.resolve();

/** @param {File[]} list */
function openFiles(list) {
  opening = opening.then(() => openAll(Array.from(list))).catch((e) => {
    $('open-note').textContent = `The files could not be opened: ${e instanceof Error ? e.message : e}`;
  });
  return opening;
}

/**
 * How long opening took, by stage, and how many files were opened and how
 * many were open already; given with the event rostrix-files-loaded.
 * @typedef {{ count: number, again: number, readMs: number, listMs: number, drawMs: number, ms?: number }} Totals
 */

/** @param {File[]} blobs */
async function openAll(blobs) {
  await Tool.ready;
  const started = performance.now();
  /** @type {Totals} */
  const totals = { count: 0, again: 0, readMs: 0, listMs: 0, drawMs: 0 };
  /** @type {string[]} */
  const again = [];
  const note = $('open-note');
  for (let at = 0; at < blobs.length;) {
    const size = at === 0 ? FIRST_BATCH : BATCH;
    const fresh = await openBatch(blobs.slice(at, at + size), again, totals);
    at += size;
    totals.count += fresh;
    note.textContent = at < blobs.length ? `Opening files: ${at} of ${blobs.length}…` : '';
    if (at === size) {
      // The first screen: the first files are drawn and the page answers.
      // (A hidden tab draws no frame, so the wait is short in any case.)
      await new Promise((r) => { requestAnimationFrame(() => r(undefined)); setTimeout(r, 100); });
      document.dispatchEvent(new CustomEvent('rostrix-first-files', { detail: { ms: performance.now() - started } }));
    }
    if (at < blobs.length) await new Promise((r) => setTimeout(r, 0));
  }
  note.textContent = again.length ? `Already open, not added again: ${again.join(', ')}.` : '';
  if (totals.count) Render.toast(`Opened ${totals.count} ${totals.count === 1 ? 'file' : 'files'}.`);
  totals.again = again.length;
  totals.ms = performance.now() - started;
  document.dispatchEvent(new CustomEvent('rostrix-files-loaded', { detail: totals }));
}

/**
 * @param {File[]} blobs
 * @param {string[]} again
 * @param {Totals} totals
 */
async function openBatch(blobs, again, totals) {
  const t0 = performance.now();
  /** @type {{ blob: File, bytes?: Uint8Array, error?: string }[]} */
  const read = await Promise.all(blobs.map(async (blob) => {
    if (blob.size > LARGEST) return { blob, error: `${blob.size} bytes, too large to open here` };
    try { return { blob, bytes: new Uint8Array(await blob.arrayBuffer()) }; } catch (e) { return { blob, error: e instanceof Error ? e.message : String(e) }; }
  }));
  const t1 = performance.now();
  /** @type {OpenFile[]} */
  const fresh = [];
  /** @type {OpenFile[]} */
  const readable = [];
  for (const r of read) {
    // Files are added one by one, so a second copy in the same batch
    // finds the first.
    const same = r.bytes && Model.sameBytesAs(r.bytes);
    if (same) { again.push(same.name === r.blob.name ? r.blob.name : `${r.blob.name} (open as ${same.name})`); continue; }
    const file = Model.addFile(r.blob.name, r.bytes || new Uint8Array(0), r.blob.size, r.error ? { verdict: 'unreadable', reasons: r.error } : {});
    fresh.push(file);
    if (r.bytes) readable.push(file);
  }
  // The tool says what each file is, and lists its teams, in the workers:
  // meanwhile the page answers. The files' bytes go to the workers and come
  // back; until then these files are not drawn, so nothing reads them.
  const { checked, listed, sources } = await Tool.checkAndList(readable.map((f) => f.bytes));
  readable.forEach((f, i) => {
    Object.assign(f, { bytes: sources[i], verdict: checked[i].verdict, reasons: checked[i].reasons, player: checked[i].player, teams: listed.teams[i] });
  });
  const t2 = performance.now();
  Render.addFiles(fresh);
  redraw();
  totals.readMs += t1 - t0;
  totals.listMs += t2 - t1;
  totals.drawMs += performance.now() - t2;
  return fresh.length;
}

// ----------------------------------------------------------- handlers
/** @type {WeakMap<HTMLElement, HTMLElement>} the refusal note of each button */
const refusals = new WeakMap();
// A button's refusal note: pressed again, the new note takes the old one's
// place, so that notes never pile up and each is said as it comes.
/**
 * @param {HTMLElement} button
 * @param {string} text
 * @param {(note: HTMLElement) => void} put
 */
function refuse(button, text, put) {
  refusals.get(button)?.remove();
  const note = el('p', { class: 'note refused', role: 'alert', text });
  put(note);
  refusals.set(button, note);
}

/** @type {import('./render.js').Handlers} */
const handlers = {
  jump(file) {
    showView('files');
    const section = $(`file-${file.id}`);
    if (file.collapsed) { file.collapsed = false; Render.redrawFile(file); }
    // The files around it are drawn first, so that nothing above it grows
    // once it is on screen.
    const around = [section];
    for (let n = section.previousElementSibling, k = 0; n && k < 4; n = n.previousElementSibling, k++) around.push(/** @type {HTMLElement} */ (n));
    for (let n = section.nextElementSibling, k = 0; n && k < 4; n = n.nextElementSibling, k++) around.push(/** @type {HTMLElement} */ (n));
    for (const s of around) {
      if (s.dataset.filled === undefined) Render.fillSection(s, Model.fileById(Number(s.dataset.file)), Render.filterText());
    }
    section.scrollIntoView({ block: 'start' });
    section.focus({ preventScroll: true });
  },
  collapse(file) {
    file.collapsed = !file.collapsed;
    Render.redrawFile(file);
    /** @type {HTMLElement | null} */ (document.querySelector(`.file-row[data-file="${file.id}"] .collapse`))?.focus();
  },
  close(file) {
    if (Model.filesInUse().has(file.id)) {
      Render.toast(`${file.name} stays open: the new save uses its units. Remove them first.`);
      return;
    }
    if (ui.picked && ui.picked.file === file.id) Composer.putDown(ui);
    Model.closeFile(file);
    Render.removeFile(file);
    Render.toast(`Closed ${file.name}.`);
    $('filter').focus();
    remake();
  },
  pick(file, unit, name, byKeyboard) {
    Composer.pick(ui, file, unit, name, byKeyboard);
    redraw();
  },
  place(cell, dragged) {
    const done = Composer.place(ui, cell, dragged);
    if (!done) { redraw(); return; }
    const slot = done.build.slots.find((s) => s.cell === cell && !Model.build().slots.some((o) => o.file === s.file && o.unit === s.unit && o.cell === cell));
    change(done.build, slot ? `${unitName(slot.name)} placed on cell ${cell}` : `a unit placed on cell ${cell}`);
    // The keyboard stays with the unit just placed, in the composer.
    if (slot) {
      showView('build');
      /** @type {HTMLElement | null} */ ($('composer').querySelector(`.chip[data-file="${slot.file}"][data-unit="${slot.unit}"]`))?.focus();
    }
  },
  unplace(k, cell) {
    const slot = Model.build().slots[k];
    change(Composer.unplace(k), `${unitName(slot ? slot.name : '')} taken off cell ${cell}`);
    /** @type {HTMLElement | null} */ ($('composer').querySelector(`.place[data-cell="${cell}"]`))?.focus();
  },
  addWhole(file, team, button) {
    const card = button.closest('.card');
    const why = Render.unavailable(file);
    if (why) {
      Render.toast(`Not added: ${why}.`);
      if (card) refuse(button, `Not added: ${why}.`, (p) => card.append(p));
      return;
    }
    const b = Model.build();
    refusals.get(button)?.remove();
    const step = `${team.name || '(no name)'} of ${file.name} added as team ${b.teams.length}`;
    const made = tryAdd({ ...b, teams: [...b.teams, { kind: 'whole', file: file.id, index: team.index }] }, step, (why) => {
      if (card) refuse(button, why, (p) => button.parentElement?.after(p));
      Render.toast(why);
    });
    if (!made) return;
    Render.toast(`Added ${team.name || '(no name)'} of ${file.name} as team ${b.teams.length} of the new save.`);
    button.classList.add('added');
    setTimeout(() => button.classList.remove('added'), 1200);
  },
  move(from, to, what) {
    const b = Model.build();
    const teams = b.teams.slice();
    const [t] = teams.splice(from, 1);
    teams.splice(to, 0, t);
    change({ ...b, teams }, `team ${from} moved ${what}`);
    // The keyboard stays with the moved team: on the same button, or on
    // the other one once the team reaches the top or the bottom.
    const other = what === 'up' ? 'down' : 'up';
    /** @param {string} w */
    const button = (w) => /** @type {HTMLButtonElement | null} */ (document.querySelector(`#team-list button[data-i="${to}"][data-what="${w}"]`));
    const same = button(what);
    (same && !same.disabled ? same : button(other))?.focus();
  },
  remove(i) {
    const b = Model.build();
    change({ ...b, teams: b.teams.filter((_, k) => k !== i) }, `team ${i} removed`);
    Render.toast(`Removed team ${i}. Undo brings it back.`);
    const list = $('team-list');
    (/** @type {HTMLElement | null} */ (list.querySelector(`button[data-i="${Math.min(i, b.teams.length - 2)}"][data-what="remove"]`)) || $('compose-heading')).focus();
  },
};

// The notes of Undo and Redo name the step. Undoing the add of a composed
// team gives the composer back its names as they were typed.
function undo() {
  const was = Model.build();
  if (!Model.undo()) return;
  Composer.putDown(ui);
  if (was.typed) {
    inputById('c-player').value = was.typed.player;
    inputById('c-name').value = was.typed.name;
  }
  remake();
  Render.toast(`Undone: ${was.step || 'a change'}.`);
}
function redo() {
  if (!Model.redo()) return;
  Composer.putDown(ui);
  const now = Model.build();
  if (now.typed) { inputById('c-player').value = ''; inputById('c-name').value = ''; }
  remake();
  Render.toast(`Redone: ${now.step || 'a change'}.`);
}

/** @param {string} option */
function setAuto(option) {
  const b = Model.build();
  const teams = b.teams.map((t) => (t.kind === 'composed' && !t.name.length
    ? { ...t, auto: option ? Build.autoName(t, option) : null } : t));
  change({ ...b, auto: option, teams }, option ? `automatic names ${option} chosen` : 'automatic names left off');
}

function downloadSave() {
  if (!result.ok || !result.save) return;
  Build.download(result.save, Model.build().outName, 'application/octet-stream');
  Model.downloaded();
  Render.toast(`Downloaded ${Model.build().outName}.`);
}
function downloadScripts() {
  for (const r of result.runs) Build.download(Build.encode(r.lines), r.script, 'text/plain;charset=utf-8');
}

// ------------------------------------------------------------- wiring
function wire() {
  Render.setHandlers(handlers);
  const picker = inputById('open');
  picker.addEventListener('change', () => { openFiles(Array.from(picker.files || [])); picker.value = ''; });
  document.addEventListener('dragover', (event) => {
    if (event.dataTransfer && event.dataTransfer.types.includes('Files')) { event.preventDefault(); document.body.classList.add('dragging'); }
  });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) document.body.classList.remove('dragging'); });
  document.addEventListener('drop', (event) => {
    document.body.classList.remove('dragging');
    if (event.dataTransfer && event.dataTransfer.files.length) { event.preventDefault(); openFiles(Array.from(event.dataTransfer.files)); }
  });
  $('filter').addEventListener('input', () => Render.applyFilter(inputById('filter').value));
  $('c-add').addEventListener('click', () => {
    const next = Composer.add();
    if (!next) return;
    const n = next.teams.length - 1;
    const made = tryAdd(next, `composed team added as team ${n}`, (why) => { $('c-note').textContent = why; });
    if (!made) return;
    inputById('c-player').value = '';
    inputById('c-name').value = '';
    $('c-note').textContent = '';
    // The note says which units the tool moved apart, as it lists the save.
    const listed = result.ok && result.teams ? result.teams[n] : undefined;
    const composed = /** @type {import('./model.js').ComposedTeam} */ (next.teams[n]);
    const moved = listed ? composed.slots.flatMap((s, k) => (listed.slots[k] && listed.slots[k].cell >= 0 && listed.slots[k].cell !== s.cell
      ? [`${unitName(s.name)} from cell ${s.cell} to cell ${listed.slots[k].cell}`] : [])) : [];
    Render.toast(`Added the composed team as team ${n} of the new save.${moved.length ? ` rostrix moved ${moved.join(', ')}.` : ''}`);
    // The keyboard goes to the new team in the list.
    /** @type {HTMLElement | null} */ (document.querySelector(`#team-list li[data-i="${n}"]`))?.focus();
  });
  $('c-clear').addEventListener('click', () => {
    Composer.putDown(ui);
    const b = Model.build();
    change(b.slots.length ? { ...b, slots: [] } : null, 'the grid cleared');
  });
  $('c-player').addEventListener('input', Composer.namesAsTyped);
  $('c-name').addEventListener('input', Composer.namesAsTyped);
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=repair]'))) {
    r.addEventListener('change', () => change({ ...Model.build(), repair: r.value }, `units that share a cell moving with ${r.value}`));
  }
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=system]'))) {
    r.addEventListener('change', () => { ui.system = r.value; redraw(); });
  }
  $('auto-name').addEventListener('change', () => setAuto(selectById('auto-name').value));
  $('out-name').addEventListener('change', () => change({ ...Model.build(), outName: inputById('out-name').value }, `the file name “${inputById('out-name').value}”`));
  $('out-name').addEventListener('input', () => {
    // Each keystroke redraws the commands; the name joins the history once
    // it is left.
    const typed = { ...Model.build(), outName: inputById('out-name').value };
    result = Build.make(typed);
    Render.build(typed, result, ui);
  });
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('dl-save').addEventListener('click', downloadSave);
  $('dl-script').addEventListener('click', downloadScripts);
  $('show-files').addEventListener('click', () => showView('files'));
  $('show-build').addEventListener('click', () => {
    showView('build');
    // A unit picked in the files goes to the grid next.
    if (ui.picked) $('compose-heading').scrollIntoView({ block: 'start' });
  });
  for (const a of /** @type {NodeListOf<HTMLAnchorElement>} */ (document.querySelectorAll('.skip a'))) {
    a.addEventListener('click', (e) => {
      e.preventDefault();
      showView(a.dataset.view || 'files');
      const target = /** @type {HTMLElement | null} */ (document.querySelector(a.getAttribute('href') || ''));
      if (!target) return;
      target.hidden = false;
      target.scrollIntoView({ block: 'start' });
      target.focus();
    });
  }
  document.addEventListener('keydown', (e) => {
    const typing = e.target instanceof HTMLInputElement && !['radio', 'checkbox'].includes(e.target.type);
    if (e.key === 'Escape' && ui.picked) {
      // The keyboard goes back to the unit that was picked.
      const was = /** @type {import('./composer.js').UnitRef} */ (Composer.putDown(ui));
      redraw();
      showView('files');
      /** @type {HTMLElement | null} */ (document.querySelector(`button.unit[data-file="${was.file}"][data-unit="${was.unit}"]`))?.focus();
      return;
    }
    if (!(e.ctrlKey || e.metaKey) || typing) return;
    const key = e.key.toLowerCase();
    if (key === 'z' && !e.shiftKey) { e.preventDefault(); undo(); } else if ((key === 'z' && e.shiftKey) || key === 'y') { e.preventDefault(); redo(); }
  });
  window.addEventListener('beforeunload', (e) => {
    if (!Model.unsaved()) return;
    e.preventDefault();
    e.returnValue = '';
  });
}

/**
 * The scripting hook: one run of the tool, in a worker, in a fresh
 * directory holding `files` (name -> bytes or text). Resolves to the exit
 * status, the two output streams' bytes and every file in the directory
 * afterwards.
 * @param {string[]} argv
 * @param {import('./tool.js').Files} [files]
 * @param {{ stdin?: Uint8Array | string }} [options]
 * @returns {Promise<import('./tool.js').RunResult>}
 */
async function hookRun(argv, files, options = {}) {
  await Tool.ready;
  return Tool.runAway(Array.from(argv, String), files || {}, { stdin: options.stdin, read: '*' });
}

Object.assign(window, { rostrix: { run: hookRun, ready: Tool.ready } });
wire();
showView('files');
Tool.ready.then(() => { remake(); document.body.dataset.ready = 'true'; });

