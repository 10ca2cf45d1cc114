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
import * as I18n from './i18n.js';
import { t } from './i18n.js';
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

function redraw() { Render.build(Model.build(), result, ui); }
function remake() { result = Build.make(Model.build()); keepTrial(); redraw(); }
/**
 * Makes `next` the new save, as the step `step` (named in the notes of
 * Undo and Redo).
 * @param {NewSave | null} next
 * @param {import('./model.js').Step} [step]
 */
function change(next, step = { key: 'step.change' }) {
  if (!next || next === Model.build()) { redraw(); return; }
  Model.change({ ...next, step });
  remake();
}

// An add is first tried: when the tool would refuse the build with it, and
// takes the build as it stands, the add is not made, and `note` says why.
/**
 * @param {NewSave} next
 * @param {import('./model.js').Step} step
 * @param {(why: string) => void} note
 * @returns {boolean} whether the add was made
 */
function tryAdd(next, step, note) {
  const trial = Build.make({ ...next, step });
  if (!trial.ok && !trial.empty && !trial.problem && trial.why && (result.ok || result.empty)) {
    note(t('add.refused', { why: trial.why }));
    Model.release();
    return false;
  }
  Model.change({ ...next, step });
  result = trial;
  redraw();
  return true;
}
/**
 * A step of the history as the notes of Undo and Redo name it, in the
 * page's language now: a unit or team without a name is named so then.
 * @param {import('./model.js').Step | undefined} step
 */
function stepText(step) {
  if (!step) return t('step.change');
  const values = { ...step.values };
  if (values.unit === '') values.unit = t('unit.noName');
  if (values.team === '') values.team = t('team.noName');
  return t(step.key, values);
}
/** @param {string} name */
const unitName = (name) => (name === '' ? t('unit.noName') : name);

// ------------------------------------------------------------ opening
// The workers read, check and list the files a part at a time, and answer
// with what the tool said, never the bytes; the page draws the parts as they
// come, in the order the files were given, and answers between drawings:
// with a thousand files the first ones are on screen and usable while the
// rest are still being read.
/** @type {Promise<void>} */
let opening = Promise.resolve();

/** @param {File[]} list */
function openFiles(list) {
  opening = opening.then(() => openAll(Array.from(list))).catch((e) => {
    $('open-note').textContent = t('open.failed', { error: e instanceof Error ? e.message : String(e) });
  });
  return opening;
}

/**
 * How long opening took, and how many files were opened and how many were
 * open already; given with the event rostrix-files-loaded. `readMs` and
 * `listMs` add up the workers' reading and the tool's runs, which overlap
 * each other and the drawing; `drawMs` is the page's own share.
 * @typedef {{ count: number, again: number, readMs: number, listMs: number, drawMs: number, ms?: number }} Totals
 */

// Once the first files are on screen, the parts that come in the meantime
// are drawn together, at most every GATHER ms: each drawing lays out the
// whole list of files again, so fewer of them leave more time to read.
const GATHER = 250;

/** @param {File[]} blobs */
async function openAll(blobs) {
  await Tool.ready;
  const started = performance.now();
  /** @type {Totals} */
  const totals = { count: 0, again: 0, readMs: 0, listMs: 0, drawMs: 0 };
  /** @type {string[]} */
  const again = [];
  const note = $('open-note');
  const { parts, onward } = Tool.openInParts(blobs);
  const answered = Promise.allSettled(parts.map((p) => p.opened));
  let done = 0;
  let drawn = -Infinity;
  let first = true;
  for (let n = 0; n < parts.length;) {
    await parts[n].opened;
    if (!first) {
      const wait = drawn + GATHER - performance.now();
      if (wait > 0) await Promise.race([answered, new Promise((r) => { setTimeout(r, wait); })]);
    }
    const t0 = performance.now();
    drawn = t0;
    /** @type {OpenFile[]} */
    const fresh = [];
    while (n < parts.length && parts[n].answer) {
      const part = parts[n++];
      const opened = /** @type {import('./protocol.js').Opened} */ (part.answer);
      fresh.push(...await addOpened(part.files, opened, again));
      totals.readMs += opened.readMs;
      totals.listMs += opened.toolMs;
      done += part.files.length;
    }
    Render.addFiles(fresh);
    redraw();
    totals.count += fresh.length;
    totals.drawMs += performance.now() - t0;
    note.textContent = done < blobs.length ? t('open.progress', { done, total: blobs.length }) : '';
    if (first) {
      first = false;
      // The first screen: the first files are painted and the page answers.
      // (A hidden tab paints no frame, so the wait is short in any case.)
      await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 0)); setTimeout(r, 100); });
      document.dispatchEvent(new CustomEvent('rostrix-first-files', { detail: { ms: performance.now() - started } }));
      // The workers are given the other files once the first are painted.
      onward();
    }
  }
  note.textContent = again.length ? t('open.again', { names: again.join(t('list.join')) }) : '';
  if (totals.count) Render.toast(t('open.done', { n: totals.count }));
  keepTrial();
  totals.again = again.length;
  totals.ms = performance.now() - started;
  document.dispatchEvent(new CustomEvent('rostrix-files-loaded', { detail: totals }));
}

/**
 * Adds to the model the files of a part the workers opened; a file whose
 * bytes are those of an open file is not added again, but named in `again`.
 * @param {Blob[]} files
 * @param {import('./protocol.js').Opened} opened
 * @param {string[]} again
 * @returns {Promise<OpenFile[]>} the files added
 */
async function addOpened(files, opened, again) {
  /** @type {OpenFile[]} */
  const fresh = [];
  let k = 0;
  for (const [i, file] of files.entries()) {
    const blob = /** @type {File} */ (file);
    const r = opened.read[i];
    if (r.reason !== undefined) {
      fresh.push(Model.addFile(blob.name, blob, '', { verdict: 'unreadable', reasons: [r.reason] }));
      continue;
    }
    const n = k++;
    // Files are added one by one, so a second copy in the same part finds
    // the first. Only a file whose digest an open file has is read again.
    const same = Model.mayBeOpen(r.digest) ? await Model.sameAs(blob, r.digest) : undefined;
    if (same) { again.push(same.name === blob.name ? blob.name : t('open.againAs', { name: blob.name, open: same.name })); continue; }
    const checked = opened.checked[n];
    fresh.push(Model.addFile(blob.name, blob, r.digest, {
      size: r.size, verdict: checked.verdict, reasons: checked.reasons, player: checked.player, teams: opened.listed.teams[n],
    }));
  }
  return fresh;
}

// The composer tries typed names with a unit of an open file while its grid
// is empty: that file's bytes are held too (whatever the grid holds now, so
// that they are there once an undo empties it).
function keepTrial() {
  const first = Model.files.find((f) => !f.closed && f.verdict === 'ok' && f.teams.some((t) => t.slots.some((x) => x.unit >= 0)));
  const ids = [...new Set([...Build.trySlots().map((s) => s.file), ...(first ? [first.id] : [])])];
  Model.keep(ids);
  for (const id of ids) Model.hold(Model.fileById(id));
}

/**
 * Holds the bytes of the file a unit or team comes from before it joins the
 * new save; says why not, in plain words, when they cannot be used.
 * @param {OpenFile} file
 * @param {(why: string) => void} note
 * @returns {Promise<boolean>}
 */
async function ready(file, note) {
  const why = await Model.hold(file);
  if (why) note(t('add.not', { why }));
  return !why;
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
      Render.toast(t('file.inUse', { name: file.name }));
      return;
    }
    if (ui.picked && ui.picked.file === file.id) Composer.putDown(ui);
    Model.closeFile(file);
    Render.removeFile(file);
    Render.toast(t('file.closed', { name: file.name }));
    $('filter').focus();
    remake();
  },
  pick(file, unit, name, byKeyboard) {
    Composer.pick(ui, file, unit, name, byKeyboard);
    redraw();
  },
  async place(cell, dragged) {
    // The unit's file is read again before the unit joins the grid.
    for (;;) {
      const ref = dragged || ui.picked;
      const from = ref ? Model.fileById(ref.file) : null;
      if (!from || from.verdict !== 'ok' || Model.bytesOf(from.id)) break;
      if (!await ready(from, (why) => { $('c-note').textContent = why; Render.toast(why); })) return;
    }
    const done = Composer.place(ui, cell, dragged);
    if (!done) { redraw(); return; }
    const slot = done.build.slots.find((s) => s.cell === cell && !Model.build().slots.some((o) => o.file === s.file && o.unit === s.unit && o.cell === cell));
    change(done.build, slot ? { key: 'step.placed', values: { unit: slot.name, cell } } : { key: 'step.placedSome', values: { cell } });
    // The keyboard stays with the unit just placed, in the composer.
    if (slot) {
      showView('build');
      /** @type {HTMLElement | null} */ ($('composer').querySelector(`.chip[data-file="${slot.file}"][data-unit="${slot.unit}"]`))?.focus();
    }
  },
  unplace(k, cell) {
    const slot = Model.build().slots[k];
    change(Composer.unplace(k), { key: 'step.unplaced', values: { unit: slot ? slot.name : '', cell } });
    /** @type {HTMLElement | null} */ ($('composer').querySelector(`.place[data-cell="${cell}"]`))?.focus();
  },
  async addWhole(file, team, button) {
    const card = button.closest('.card');
    /** @param {string} text */
    const refused = (text) => {
      Render.toast(text);
      if (card) refuse(button, text, (p) => card.append(p));
    };
    const why = Render.unavailable(file);
    if (why) { refused(t('add.not', { why })); return; }
    if (!await ready(file, refused)) return;
    const b = Model.build();
    refusals.get(button)?.remove();
    const step = { key: 'step.added', values: { team: team.name, file: file.name, n: b.teams.length } };
    const made = tryAdd({ ...b, teams: [...b.teams, { kind: 'whole', file: file.id, index: team.index }] }, step, (why) => {
      if (card) refuse(button, why, (p) => button.parentElement?.after(p));
      Render.toast(why);
    });
    if (!made) return;
    Render.toast(t('add.done', { team: team.name || t('team.noName'), file: file.name, n: b.teams.length }));
    button.classList.add('added');
    setTimeout(() => button.classList.remove('added'), 1200);
  },
  move(from, to, what) {
    const b = Model.build();
    const teams = b.teams.slice();
    const [moved] = teams.splice(from, 1);
    teams.splice(to, 0, moved);
    change({ ...b, teams }, what === 'up' ? { key: 'step.up', values: { from } } : { key: 'step.down', values: { from } });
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
    change({ ...b, teams: b.teams.filter((_, k) => k !== i) }, { key: 'step.removed', values: { i } });
    Render.toast(t('remove.done', { i }));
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
  Render.toast(t('undone', { step: stepText(was.step) }));
}
function redo() {
  if (!Model.redo()) return;
  Composer.putDown(ui);
  const now = Model.build();
  if (now.typed) { inputById('c-player').value = ''; inputById('c-name').value = ''; }
  remake();
  Render.toast(t('redone', { step: stepText(now.step) }));
}

/** @param {string} option */
function setAuto(option) {
  const b = Model.build();
  const teams = b.teams.map((t) => (t.kind === 'composed' && !t.name.length
    ? { ...t, auto: option ? Build.autoName(t, option) : null } : t));
  change({ ...b, auto: option, teams }, option ? { key: 'step.auto', values: { option } } : { key: 'step.autoOff' });
}

function downloadSave() {
  if (!result.ok || !result.save) return;
  Build.download(result.save, Model.build().outName, 'application/octet-stream');
  Model.downloaded();
  Render.toast(t('output.downloaded', { name: Model.build().outName }));
}
function downloadScripts() {
  for (const r of result.runs) Build.download(Build.encode(r.lines), r.script, 'text/plain;charset=utf-8');
}

// Changes to the new save are made in the order they were asked for: one
// that waits for a file to be read holds back those asked for after it.
// Meanwhile the page is marked busy (data-busy on its body).
/** @type {Promise<void> | null} */
let turn = null;
/** @param {() => void | Promise<void>} step */
function inTurn(step) {
  /** @type {Promise<void>} */
  let p;
  const settle = () => {
    if (turn !== p) return;
    turn = null;
    delete document.body.dataset.busy;
  };
  if (turn) p = turn.then(step);
  else {
    const now = step();
    if (!(now instanceof Promise)) return;
    p = now;
  }
  p = p.catch((e) => { Render.toast(t('error.any', { error: e instanceof Error ? e.message : String(e) })); }).finally(settle);
  turn = p;
  document.body.dataset.busy = 'true';
}

// ----------------------------------------------------------- language
// The switch marks the language the page speaks.
function markLanguage() {
  for (const b of /** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll('#languages button'))) {
    b.setAttribute('aria-pressed', String(b.dataset.language === I18n.language()));
  }
}

/**
 * Speaks `next` from now on, and next time. Everything is drawn again from
 * the model: the open files and the new save stay as they are; notes that
 * answered a past action go, and the tool's messages of the build are made
 * again in the new words.
 * @param {string} next
 */
function switchLanguage(next) {
  if (next === I18n.language()) return;
  I18n.setLanguage(next, true);
  I18n.translate(document);
  markLanguage();
  Render.redrawAll();
  for (const id of ['open-note', 'c-note']) $(id).textContent = '';
  for (const n of document.querySelectorAll('.note.refused')) n.remove();
  if (document.body.dataset.ready) {
    if (inputById('c-player').value || inputById('c-name').value || $('c-player-note').textContent || $('c-name-note').textContent) Composer.namesAsTyped();
    remake();
  } else redraw();
}

// ------------------------------------------------------------- wiring
function wire() {
  for (const b of /** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll('#languages button'))) {
    b.addEventListener('click', () => inTurn(() => switchLanguage(b.dataset.language || 'en')));
  }
  Render.setHandlers({
    ...handlers,
    place: (cell, dragged) => inTurn(() => handlers.place(cell, dragged)),
    unplace: (k, cell) => inTurn(() => handlers.unplace(k, cell)),
    addWhole: (file, team, button) => inTurn(() => handlers.addWhole(file, team, button)),
    move: (from, to, what) => inTurn(() => handlers.move(from, to, what)),
    remove: (i) => inTurn(() => handlers.remove(i)),
  });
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
    const made = tryAdd(next, { key: 'step.composed', values: { n } }, (why) => { $('c-note').textContent = why; });
    if (!made) return;
    inputById('c-player').value = '';
    inputById('c-name').value = '';
    $('c-note').textContent = '';
    // The note says which units the tool moved apart, as it lists the save.
    const listed = result.ok && result.teams ? result.teams[n] : undefined;
    const composed = /** @type {import('./model.js').ComposedTeam} */ (next.teams[n]);
    const moved = listed ? composed.slots.flatMap((s, k) => (listed.slots[k] && listed.slots[k].cell >= 0 && listed.slots[k].cell !== s.cell
      ? [t('compose.move', { unit: unitName(s.name), from: s.cell, to: listed.slots[k].cell })] : [])) : [];
    Render.toast(t('compose.added', { n }) + (moved.length ? t('compose.moved', { moves: moved.join(t('list.join')) }) : ''));
    // The keyboard goes to the new team in the list.
    /** @type {HTMLElement | null} */ (document.querySelector(`#team-list li[data-i="${n}"]`))?.focus();
  });
  $('c-clear').addEventListener('click', () => {
    Composer.putDown(ui);
    const b = Model.build();
    change(b.slots.length ? { ...b, slots: [] } : null, { key: 'step.cleared' });
  });
  $('c-player').addEventListener('input', Composer.namesAsTyped);
  $('c-name').addEventListener('input', Composer.namesAsTyped);
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=repair]'))) {
    r.addEventListener('change', () => change({ ...Model.build(), repair: r.value }, { key: 'step.repair', values: { option: r.value } }));
  }
  for (const r of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[name=system]'))) {
    r.addEventListener('change', () => { ui.system = r.value; redraw(); });
  }
  $('auto-name').addEventListener('change', () => setAuto(selectById('auto-name').value));
  $('out-name').addEventListener('change', () => change({ ...Model.build(), outName: inputById('out-name').value }, { key: 'step.outName', values: { name: inputById('out-name').value } }));
  $('out-name').addEventListener('input', () => {
    // Each keystroke redraws the commands; the name joins the history once
    // it is left.
    const typed = { ...Model.build(), outName: inputById('out-name').value };
    result = Build.make(typed);
    Render.build(typed, result, ui);
  });
  $('undo').addEventListener('click', () => inTurn(undo));
  $('redo').addEventListener('click', () => inTurn(redo));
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
    if (key === 'z' && !e.shiftKey) { e.preventDefault(); inTurn(undo); } else if ((key === 'z' && e.shiftKey) || key === 'y') { e.preventDefault(); inTurn(redo); }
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
I18n.setLanguage(I18n.pickLanguage(navigator.languages || [navigator.language], I18n.keptLanguage()));
I18n.translate(document);
markLanguage();
wire();
showView('files');
redraw();
Tool.ready.then(() => { remake(); document.body.dataset.ready = 'true'; });

