// Drawing: the open files (a list to find them by, and a section of cards
// for each) and the new save's panel, from the model and from what the tool
// last said of the build. Drawing never runs the tool. A file's cards are
// made only when its section comes near the screen, so that a thousand open
// files cost a thousand short sections.
const Render = (() => {
  const $ = (id) => document.getElementById(id);
  const unitLabel = (name) => (name === '' ? '(no name)' : name);
  const teamTitle = (name) => (name === '' ? '(no name)' : name);

  function el(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'class') node.className = v;
      else if (k === 'text') node.textContent = v;
      else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
      else if (v !== undefined && v !== null && v !== false) node.setAttribute(k, v === true ? '' : v);
    }
    for (const child of children) if (child !== null && child !== undefined) node.append(child);
    return node;
  }

  let handlers = {};
  const setHandlers = (h) => { handlers = h; };

  // ------------------------------------------------------------ the files
  const verdictText = (f) => (f.verdict === 'ok' ? 'save file' : f.verdict);
  const teamCount = (n) => (n === 1 ? '1 team' : `${n} teams`);

  function matches(file, q) {
    if (!q) return { file: true, teams: null };
    const has = (text) => text.toLowerCase().includes(q);
    if (has(file.name)) return { file: true, teams: null };
    const teams = new Set(file.teams.filter((t) => has(t.name) || t.unitNames.some(has)).map((t) => t.index));
    return { file: teams.size > 0, teams };
  }

  function fileRow(file) {
    return el('li', { class: 'file-row', 'data-file': file.id },
      el('a', { href: `#file-${file.id}`, class: 'jump', text: file.name, onclick: (e) => { e.preventDefault(); handlers.jump(file); } }),
      el('span', { class: `verdict ${file.verdict}`, text: `${verdictText(file)} · ${teamCount(file.teams.length)}` }),
      el('span', { class: 'row-buttons' },
        el('button', { type: 'button', class: 'collapse', text: file.collapsed ? 'Expand' : 'Collapse',
          'aria-expanded': String(!file.collapsed), 'aria-label': `${file.collapsed ? 'Expand' : 'Collapse'} ${file.name}`,
          onclick: () => handlers.collapse(file) }),
        el('button', { type: 'button', class: 'close', text: 'Close', 'aria-label': `Close ${file.name}`, onclick: () => handlers.close(file) })));
  }

  function fileSection(file) {
    const section = el('section', { class: 'file', id: `file-${file.id}`, 'data-file': file.id, tabindex: '-1', 'aria-label': `Save file ${file.name}` },
      el('h3', { text: file.name }));
    if (file.name !== file.given) {
      section.append(el('p', { class: 'note', text: `Opened as “${file.name}”: the name “${file.given}” is taken or cannot stand in a script. Name your copy so before running the command.` }));
    }
    if (file.verdict === 'ok' || file.player) section.append(el('p', { class: 'player', text: `Player: ${file.player}` }));
    if (file.verdict === 'damaged') {
      section.append(el('p', { class: 'note', role: 'note', text: `rostrix calls this file damaged (${file.reasons}). Shown as rostrix reads it; its teams cannot be added.` }));
    } else if (file.verdict === 'unreadable') {
      section.append(el('p', { class: 'note', role: 'note', text: `rostrix cannot read this file: ${file.reasons}` }));
    }
    if (file.messages) section.append(el('pre', { text: file.messages }));
    section.append(el('div', { class: 'cards' }));
    return section;
  }

  // The cards of a section, made once it is near the screen.
  function fillSection(section, file, q) {
    const cards = section.querySelector('.cards');
    cards.textContent = '';
    cards.hidden = file.collapsed;
    const shown = matches(file, q).teams;
    const teams = file.teams.filter((t) => !shown || shown.has(t.index));
    cards.style.setProperty('--n', String(Math.max(teams.length, 1)));
    for (const team of teams) cards.append(card(team, file, true));
    if (!file.teams.length && file.verdict !== 'unreadable') cards.append(el('p', { text: 'No team in use.' }));
    section.dataset.filled = q;
    markPicked();
  }

  const near = new IntersectionObserver((entries) => {
    for (const e of entries) {
      if (!e.isIntersecting) continue;
      const file = Model.fileById(Number(e.target.dataset.file));
      if (e.target.dataset.filled === undefined) fillSection(e.target, file, state.q);
    }
  }, { rootMargin: '800px 0px' });

  const state = { q: '' };

  // Adds the sections and rows of newly opened files. A few files are drawn
  // at once; more wait for their turn on screen.
  function addFiles(fresh) {
    const rows = document.createDocumentFragment();
    const sections = document.createDocumentFragment();
    const eager = Model.open().length <= 24;
    for (const file of fresh) {
      rows.append(fileRow(file));
      const section = fileSection(file);
      if (eager) fillSection(section, file, state.q);
      else near.observe(section);
      sections.append(section);
    }
    $('file-rows').append(rows);
    $('file-list').append(sections);
    filesChanged();
    applyFilter(state.q);
  }

  function filesChanged() {
    const n = Model.open().length;
    $('no-files').hidden = n > 0;
    $('file-nav').hidden = n === 0;
  }

  function removeFile(file) {
    document.querySelector(`.file-row[data-file="${file.id}"]`)?.remove();
    const section = $(`file-${file.id}`);
    if (section) { near.unobserve(section); section.remove(); }
    filesChanged();
    applyFilter(state.q);
  }

  function redrawFile(file) {
    const row = document.querySelector(`.file-row[data-file="${file.id}"]`);
    if (row) row.replaceWith(fileRow(file));
    const section = $(`file-${file.id}`);
    if (section) {
      const cards = section.querySelector('.cards');
      cards.hidden = file.collapsed;
      if (!file.collapsed && section.dataset.filled === undefined) fillSection(section, file, state.q);
    }
  }

  function applyFilter(text) {
    const q = text.trim().toLowerCase();
    state.q = q;
    let shown = 0;
    const files = Model.open();
    for (const file of files) {
      const m = matches(file, q);
      const row = document.querySelector(`.file-row[data-file="${file.id}"]`);
      const section = $(`file-${file.id}`);
      if (row) row.hidden = !m.file;
      if (section) {
        section.hidden = !m.file;
        if (section.dataset.filled !== undefined && section.dataset.filled !== q) fillSection(section, file, q);
      }
      if (m.file) shown++;
    }
    $('filter-count').textContent = q ? `${shown} of ${files.length} files match.` : `${files.length} ${files.length === 1 ? 'file' : 'files'} open.`;
  }

  // A team's formation: nine cells, numbered from 0 by rows.
  function grid(team, file, interactive) {
    const byCell = Array.from({ length: 9 }, () => []);
    const stray = [];
    const said = [];
    team.slots.forEach((slot, k) => {
      if (slot.unit < 0) return;
      const entry = { ...slot, name: team.unitNames[k] };
      if (slot.cell >= 0 && slot.cell < 9) byCell[slot.cell].push(entry); else stray.push(entry);
      said.push(`${unitLabel(entry.name)} on cell ${slot.cell}`);
    });
    // One summary for a screen reader in place of nine cells, most of them
    // empty; the cells themselves carry no text but their units' names.
    const node = el('div', {
      class: 'grid', role: 'group',
      'aria-label': `Formation, cells 0 to 8 by rows: ${said.length ? said.join(', ') : 'no unit'}; the other cells are empty`,
    });
    byCell.forEach((units, cell) => {
      const c = el('div', { class: units.length ? 'cell' : 'cell empty', 'data-cell': cell });
      for (const u of units) {
        if (interactive) {
          c.append(el('button', {
            type: 'button', class: 'unit', draggable: 'true', text: unitLabel(u.name),
            'aria-label': `${unitLabel(u.name)}, unit ${u.unit} of ${file.name}, on cell ${cell}: pick for the composer`,
            'data-file': file.id, 'data-unit': u.unit,
            onclick: (e) => handlers.pick(file, u.unit, u.name, e.detail === 0),
            ondragstart: (e) => {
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
    for (const u of stray) wrap.append(el('p', { class: 'note', text: `${unitLabel(u.name)} stands on cell ${u.cell}, outside the grid` }));
    return wrap;
  }

  function card(team, file, interactive) {
    const title = teamTitle(team.name);
    const node = el('article', { class: 'card', 'aria-label': `Team ${team.index}: ${title}` },
      el('h4', { text: `${team.index}. ${title}` }),
      el('p', { class: 'who', text: `player ${team.player}` }),
      grid(team, file, interactive));
    if (!team.regular) node.append(el('p', { class: 'note', text: 'Its names hold tab bytes and cannot be shown one by one.' }));
    if (interactive) {
      node.append(el('div', { class: 'row' }, el('button', {
        type: 'button', class: 'add', text: 'Add team',
        'aria-label': `Add team ${team.index}, ${title}, of ${file.name} to the new save`,
        onclick: (e) => handlers.addWhole(file, team, e.currentTarget),
      })));
    }
    return node;
  }

  function markPicked(picked = state.picked) {
    state.picked = picked;
    document.querySelectorAll('.unit.picked').forEach((n) => { n.classList.remove('picked'); n.removeAttribute('aria-pressed'); });
    if (!picked) return;
    document.querySelectorAll(`button.unit[data-file="${picked.file}"][data-unit="${picked.unit}"]`).forEach((n) => {
      n.classList.add('picked');
      n.setAttribute('aria-pressed', 'true');
    });
  }

  // ----------------------------------------------------------- the build
  function teamText(t) {
    if (t.kind === 'whole') {
      const file = Model.fileById(t.file);
      const team = file.teams.find((x) => x.index === t.index);
      return `${teamTitle(team.name)} (${team.player}): team ${t.index} of ${file.name}`;
    }
    const name = t.name.length ? Sjis.decode(t.name) : t.auto && t.auto.length ? `${Sjis.decode(t.auto)} (automatic)` : '(no name)';
    const player = t.player.length ? Sjis.decode(t.player) : 'default player';
    return `${name} (${player}): ${t.slots.map((s, k) => `slot ${k} ${unitLabel(s.name)} on cell ${s.cell}`).join(', ')}`;
  }

  function teamList(b) {
    const list = $('team-list');
    list.textContent = '';
    b.teams.forEach((t, i) => {
      const label = `team ${i}`;
      list.append(el('li', { 'data-i': i },
        el('span', { class: 'what', text: teamText(t) }),
        el('div', { class: 'row' },
          el('button', { type: 'button', text: 'Up', disabled: i === 0, 'data-i': i, 'data-what': 'up', 'aria-label': `Move ${label} up`, onclick: () => handlers.move(i, i - 1, 'up') }),
          el('button', { type: 'button', text: 'Down', disabled: i === b.teams.length - 1, 'data-i': i, 'data-what': 'down', 'aria-label': `Move ${label} down`, onclick: () => handlers.move(i, i + 1, 'down') }),
          el('button', { type: 'button', text: 'Remove', 'data-i': i, 'data-what': 'remove', 'aria-label': `Remove ${label}`, onclick: () => handlers.remove(i) }))));
    });
    $('no-teams').hidden = b.teams.length > 0;
  }

  function composer(b, picked) {
    const g = $('composer');
    const focused = g.contains(document.activeElement) ? document.activeElement.dataset.cell : undefined;
    g.textContent = '';
    for (let cell = 0; cell < 9; cell++) {
      const here = b.slots.map((s, k) => ({ ...s, k })).filter((s) => s.cell === cell);
      const node = el('div', { class: here.length ? 'cell' : 'cell empty', 'data-cell': cell });
      const label = here.length ? `cell ${cell}: ${here.map((s) => unitLabel(s.name)).join(', ')}` : `cell ${cell}: empty`;
      node.append(el('button', {
        type: 'button', class: 'place', text: `cell ${cell}`, 'data-cell': cell,
        'aria-label': `${label}. Put the picked unit here`, onclick: () => handlers.place(cell),
      }));
      for (const s of here) {
        // The name a screen reader says begins with the text on the chip,
        // so that a player who speaks the visible text reaches it.
        node.append(el('button', {
          type: 'button', class: here.length > 1 ? 'chip shared' : 'chip',
          'aria-label': `${s.k}. ${unitLabel(s.name)}: take it off cell ${cell}`, onclick: () => handlers.unplace(s.k, cell),
        }, `${s.k}. ${unitLabel(s.name)} `, el('span', { 'aria-hidden': 'true', text: '×' })));
      }
      node.addEventListener('dragover', (event) => {
        if (event.dataTransfer.types.includes('application/x-rostrix-unit')) {
          event.preventDefault();
          event.dataTransfer.dropEffect = 'copy';
          node.classList.add('over');
        }
      });
      node.addEventListener('dragleave', () => node.classList.remove('over'));
      node.addEventListener('drop', (event) => {
        const data = event.dataTransfer.getData('application/x-rostrix-unit');
        if (!data) return;
        event.preventDefault();
        event.stopPropagation();
        node.classList.remove('over');
        const { file, unit, name } = JSON.parse(data);
        handlers.place(cell, { file, unit, name });
      });
      g.append(node);
    }
    if (focused !== undefined) g.querySelector(`.place[data-cell="${focused}"]`)?.focus();
    $('c-add').disabled = b.slots.length === 0;
    $('c-clear').disabled = b.slots.length === 0 && !picked;
    $('picked').textContent = picked
      ? `Picked: ${unitLabel(picked.name)} (unit ${picked.unit} of ${Model.fileById(picked.file).name}). Choose a cell, or press Escape to put it down.`
      : 'No unit picked.';
  }

  function build(b, result, ui) {
    teamList(b);
    composer(b, ui.picked);
    markPicked(ui.picked);
    $('undo').disabled = !Model.canUndo();
    $('redo').disabled = !Model.canRedo();
    for (const r of document.querySelectorAll('input[name=repair]')) r.checked = r.value === b.repair;
    $('auto-name').value = b.auto;
    if (document.activeElement !== $('out-name')) $('out-name').value = b.outName;
    for (const r of document.querySelectorAll('input[name=system]')) r.checked = r.value === ui.system;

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
    $('refusal').textContent = !result.ok && !result.empty ? `Nothing to download: ${result.why}` : '';
    if (result.empty) limits.textContent = 'No team yet.';
    else if (result.problem) limits.textContent = `Choose another file name: ${result.problem}`;
    else if (result.ok) limits.textContent = `The new save: ${teamCount(result.teams.length)}, ${result.units} ${result.units === 1 ? 'unit' : 'units'}.`;
    else limits.textContent = `rostrix refuses this build: ${result.why}`;

    const unsayable = new Set();
    for (const r of result.runs) {
      commands.append(el('p', { class: 'command' }, el('code', { text: Build.command(r, ui.system) })));
      const encoded = Build.encode(r.lines, ui.system);
      encoded.unsayable.forEach((n) => unsayable.add(n));
      scripts.append(el('h4', { text: r.script }),
        el('pre', { class: 'script', tabindex: '0', 'aria-label': `Script ${r.script}`, text: Build.text(r.lines) }));
    }
    $('system-note').textContent = unsayable.size
      ? `Shift_JIS cannot write ${[...unsayable].map((n) => `“${n}”`).join(', ')}: rename ${unsayable.size === 1 ? 'that file' : 'those files'} before running the command on Windows.`
      : '';
    $('dl-script').textContent = result.runs.length > 1 ? 'Download the scripts' : 'Download the script';
    $('dl-save').disabled = !result.ok || Boolean(result.problem);
    $('dl-script').disabled = !result.ok || Boolean(result.problem);
    if (result.ok) {
      const previewFile = { id: -1, name: b.outName };
      const cards = el('div', { class: 'cards preview-cards' });
      cards.style.setProperty('--n', String(Math.max(result.teams.length, 1)));
      for (const team of result.teams) cards.append(card(team, previewFile, false));
      preview.append(cards);
    }
    $('bar-counts').textContent = `${Model.open().length} files · ${teamCount(b.teams.length)}${ui.picked ? ` · picked ${unitLabel(ui.picked.name)}` : ''}`;
  }

  let toastTimer = 0;
  function toast(text) {
    const t = $('toast');
    t.textContent = text;
    t.classList.add('shown');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => t.classList.remove('shown'), 4000);
  }

  return { setHandlers, filterText: () => state.q, addFiles, removeFile, redrawFile, applyFilter, fillSection, build, markPicked, toast, el };
})();
