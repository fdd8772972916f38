// The camera's analytics settings page. Everything the page shows comes from the camera's
// endpoint under api/; the page keeps no copy beyond what it is showing now and the owner's edits.
'use strict';
(function () {
  const TITLES = {
    od: 'Object detection (OD)',
    ta: 'Tampering alarm (TA)',
    fd: 'Face detection (FD)',
    dis: 'Detection suppression switches (DIS)',
    common: 'Common OD/FD mask'
  };
  const ORDER = ['od', 'ta', 'fd', 'dis', 'common'];
  // The endpoint's texts are also the command line's: the commands they name become what does
  // the same on this page.
  const PLAIN = [
    [/open it with 'ruxactl -o' \(after 'ruxactl -b'\)/g, 'open it with “Open DIS” above'],
    [/ \(a boot with 'ruxactl -b' makes it from its template\)/g, ''],
    [/;? ?see what holds now with 'ruxacfg show'/g, ''],
    [/ \('ruxacfg show' lists them\)/g, ''],
    [/ with 'ruxactl -Q[^']*'/g, '']
  ];

  let etag = null; // revision of the settings on screen, sent back as If-Match
  let doc = {}; // the settings document on screen
  let busy = false;

  const $ = (id) => document.getElementById(id);
  const form = $('settings');

  // Relative to the page, but never carrying user:password from the address bar: fetch refuses
  // a URL with credentials in it.
  function api(path) {
    return new URL('api/' + path, location.origin + location.pathname).href;
  }

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const k in attrs || {}) {
      if (attrs[k] !== null && attrs[k] !== undefined && attrs[k] !== false) e.setAttribute(k, attrs[k]);
    }
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function plain(text) {
    let t = String(text);
    for (const [from, to] of PLAIN) t = t.replace(from, to);
    return t;
  }

  function sentence(text) {
    const t = plain(text);
    return t.charAt(0).toUpperCase() + t.slice(1);
  }

  function say(text) {
    $('status').textContent = text;
  }

  // Requests in flight, on the root element: the style shows the page as busy meanwhile.
  function pending(step) {
    const root = document.documentElement;
    root.dataset.pending = String(Number(root.dataset.pending || 0) + step);
  }

  // One request. `json` tells whether the answer is the endpoint's own document: only then do
  // its words (and "nothing was changed") count; a server's page or no answer says nothing.
  async function call(method, path, body, withRevision) {
    const opts = { method: method, headers: {}, credentials: 'same-origin', cache: 'no-store' };
    if (body !== undefined) {
      opts.headers['Content-Type'] = 'application/json';
      opts.body = JSON.stringify(body);
    }
    if (withRevision && etag) opts.headers['If-Match'] = etag;
    let res;
    let text;
    pending(1);
    try {
      res = await fetch(api(path), opts);
      text = await res.text();
    } catch (e) {
      return { status: 0, json: false, doc: { errors: ['The camera did not answer.'] } };
    } finally {
      pending(-1);
    }
    let doc = {};
    let json = false;
    if (text && /^application\/json/.test(res.headers.get('Content-Type') || '')) {
      try {
        doc = JSON.parse(text);
        json = true;
      } catch (e) {
        doc = {};
      }
    }
    if (!res.ok && !Array.isArray(doc.errors)) {
      doc.errors = ['The web server answered ' + res.status + ' ' + res.statusText + '.'];
    }
    return { status: res.status, json: json, doc: doc, etag: res.headers.get('ETag') };
  }

  // --- settings -------------------------------------------------------------------------

  function setting(key) {
    const [func, name] = key.split('.');
    const f = doc[func];
    return (f && f.settings && f.settings[name]) || null;
  }

  // A setting's label with its function, for lists that mix functions (a function that cannot be
  // read has no labels to give: its field's name stands in).
  function labelOf(key) {
    const s = setting(key);
    const [func, name] = key.split('.');
    return (s ? s.label : name) + ' (' + func.toUpperCase() + ')';
  }

  // A value as people read it: a choice's name, a switch on or off, a number with its unit.
  function words(key, raw) {
    const s = setting(key);
    if (raw === '' || raw === null || raw === undefined) return 'none';
    if (s && Array.isArray(s.choices)) {
      const c = s.choices.find((x) => String(x.value) === String(raw));
      if (c) return c.name;
    }
    return String(raw) + unitText(s);
  }

  function unitText(s) {
    return !s || !s.unit ? '' : s.unit === '%' ? '%' : ' ' + s.unit;
  }

  function stateText(func, f, booted) {
    const on = func === 'dis' ? 'open' : 'running';
    const off = func === 'dis' ? 'closed' : 'stopped';
    if (f.running === true) return on;
    if (f.running === null || f.running === undefined) return 'state unknown: the engine could not report it';
    if (booted === true) return off;
    return off + '; the coprocessor is off or idle (the camera cannot tell which)';
  }

  function rangeText(s) {
    if (Array.isArray(s.values) && s.values.length && typeof s.values[0] === 'string') {
      return s.valuesCut ? 'More files exist in the mask folder than are listed.' : '';
    }
    if (Array.isArray(s.choices)) return '';
    const unit = unitText(s);
    if (Array.isArray(s.values)) return 'One of ' + s.values.join(', ') + unit + '.';
    if (typeof s.min === 'number') return s.min + ' to ' + s.max + unit + '.';
    return '';
  }

  // The words of a lock name what on this page lifts it.
  function lockText(f, why) {
    const t = sentence(why);
    return f.running === true && /only while it is stopped/.test(t)
      ? t + '; “Shut down the coprocessor” above stops it'
      : t;
  }

  function valueOf(input) {
    return input.type === 'checkbox' ? (input.checked ? '1' : '0') : input.value;
  }

  function put(input, raw) {
    if (input.type === 'checkbox') input.checked = raw === '1';
    else input.value = raw;
  }

  function fieldFor(func, name, s, f) {
    const key = func + '.' + name;
    const box = el('div', { class: 'field', id: 'field-' + key });
    const inputId = 'in-' + key;
    const shown = s.value === null || s.value === undefined ? '' : String(s.value);
    const label = el('label', { for: inputId }, s.label + (s.unit ? ' (' + s.unit + ')' : ''));
    let input;
    let kind = 'number';
    if (s.switch && (shown === '0' || shown === '1')) {
      kind = 'switch';
      input = el('input', { id: inputId, type: 'checkbox' });
      box.classList.add('switch');
    } else if (Array.isArray(s.choices) || Array.isArray(s.values)) {
      input = el('select', { id: inputId });
      const opts = (s.choices || s.values.map((v) => ({ value: v, name: String(v) }))).slice();
      kind = typeof opts[0].value === 'string' ? 'name' : 'number';
      if (shown === '') input.appendChild(el('option', { value: '' }, 'none'));
      else if (!opts.some((o) => String(o.value) === shown)) opts.unshift({ value: shown, name: shown + ' (held now, not a choice)' });
      for (const o of opts) input.appendChild(el('option', { value: o.value }, o.name));
    } else {
      input = el('input', {
        id: inputId, type: 'number', inputmode: 'numeric', step: 1,
        min: s.min, max: s.max, placeholder: shown === '' ? 'none' : null
      });
    }
    put(input, shown);
    input.name = key;
    input.dataset.key = key;
    input.dataset.kind = kind;
    input.dataset.orig = shown;
    const described = [];
    const note = (cls, id, text) => {
      box.appendChild(el('span', { class: cls, id: id + '-' + key }, text));
      described.push(id + '-' + key);
    };
    if (kind === 'switch') {
      const row = el('span', { class: 'check' });
      row.append(input, label);
      box.appendChild(row);
    } else {
      box.append(label, input);
    }
    note('hint', 'desc', s.description);
    const range = rangeText(s);
    if (range) note('hint', 'hint', range);
    if (s.inRange === false) note('warn', 'out', 'The value held is outside what the camera allows now.');
    // The camera says which fields its state locks, and why, in the words a change would get.
    if (s.locked) {
      input.disabled = true;
      note('why', 'why', lockText(f, s.locked));
    }
    const edited = el('span', { class: 'edited', id: 'ed-' + key });
    const err = el('span', { class: 'err', id: 'err-' + key });
    edited.hidden = err.hidden = true;
    box.append(edited, err);
    input.dataset.described = described.join(' ');
    input.setAttribute('aria-describedby', described.join(' '));
    return box;
  }

  function repairBox(func) {
    const p = el('p', {}, 'Its setting file can be made again from the camera’s template, with the default settings. ');
    const b = el('button', { type: 'button', id: 'repair-' + func }, 'Restore the default ' + func.toUpperCase() + ' settings');
    b.addEventListener('click', () => repair(func));
    p.appendChild(b);
    return p;
  }

  function render(d) {
    doc = d;
    const root = $('functions');
    root.textContent = '';
    const unreadable = [];
    for (const func of ORDER) {
      const f = d[func];
      if (!f) continue;
      const sec = el('section', { class: 'func', 'aria-labelledby': 'h-' + func, id: 'func-' + func });
      sec.appendChild(el('h2', { id: 'h-' + func }, TITLES[func]));
      if (f.error !== undefined) {
        unreadable.push(func);
        sec.appendChild(el('p', { class: 'err', id: 'state-' + func }, sentence(f.error) + '.'));
        if (func !== 'common') sec.appendChild(repairBox(func));
        root.appendChild(sec);
        continue;
      }
      if (func !== 'common') {
        const p = el('p', { class: 'state', id: 'state-' + func }, 'State: ');
        p.appendChild(el('strong', {}, stateText(func, f, d.booted)));
        sec.appendChild(p);
      }
      const grid = el('div', { class: 'grid' });
      const settings = f.settings || {};
      for (const name in settings) grid.appendChild(fieldFor(func, name, settings[name], f));
      sec.appendChild(grid);
      root.appendChild(sec);
    }
    renderCamera(d);
    renderExport(unreadable);
    marks();
  }

  // What the camera runs, and the actions that change it. The camera cannot tell an idle
  // coprocessor from one that is off: then both boot and shutdown are offered.
  function renderCamera(d) {
    const booted = d.booted === true;
    $('camera-state').textContent = booted
      ? 'The coprocessor is booted.'
      : 'The coprocessor is off or idle: no function runs (the camera cannot tell which).';
    $('boot').hidden = booted;
    $('shutdown').hidden = false;
    const dis = d.dis && d.dis.running === true;
    $('open-dis').hidden = dis;
    $('close-dis').hidden = !dis;
  }

  // An export of every function, or of those that can be read while one cannot.
  function renderExport(unreadable) {
    const link = $('export');
    const note = $('export-note');
    const readable = ORDER.filter((f) => doc[f] && unreadable.indexOf(f) < 0);
    note.hidden = unreadable.length === 0;
    if (note.hidden) {
      link.href = 'api/export';
      link.textContent = 'Export the settings';
      return;
    }
    link.href = 'api/export?functions=' + readable.join(',');
    link.textContent = 'Export the settings that can be read';
    note.textContent = 'The file leaves out ' + unreadable.map((f) => f.toUpperCase()).join(', ') +
      ', which cannot be read; import it to restore the others.';
  }

  function fields() {
    return Array.prototype.slice.call(form.querySelectorAll('[data-key]'));
  }

  // Raw values of every field the owner changed: kept across a reading of the settings.
  function dirty() {
    const out = {};
    for (const input of fields()) {
      if (!input.disabled && valueOf(input) !== input.dataset.orig) out[input.dataset.key] = valueOf(input);
    }
    return out;
  }

  // Edited fields are marked with what the camera holds, and Apply says how many it changes.
  function marks() {
    let n = 0;
    for (const input of fields()) {
      const key = input.dataset.key;
      const on = !input.disabled && valueOf(input) !== input.dataset.orig;
      const ed = $('ed-' + key);
      $('field-' + key).classList.toggle('changed', on);
      ed.hidden = !on;
      ed.textContent = on ? 'Edited; the camera holds ' + words(key, input.dataset.orig) + '.' : '';
      const ids = [input.dataset.described, on ? 'ed-' + key : '', $('err-' + key).hidden ? '' : 'err-' + key];
      input.setAttribute('aria-describedby', ids.filter(Boolean).join(' '));
      if (on) n++;
    }
    $('apply').textContent = n ? 'Apply ' + n + (n === 1 ? ' change' : ' changes') : 'Apply';
  }

  // Reads the settings; `keep` puts the owner's edits back over what the camera holds now.
  async function load(keep) {
    const kept = keep ? dirty() : {};
    const r = await call('GET', 'settings');
    if (r.status !== 200) {
      say('Cannot load the settings: ' + (r.doc.errors || []).map(plain).join(' '));
      return null;
    }
    etag = r.etag;
    render(r.doc);
    for (const key in kept) {
      const input = $('in-' + key);
      if (input && !input.disabled) put(input, kept[key]);
    }
    marks();
    return r.doc;
  }

  function recoveredText(d) {
    return d && Array.isArray(d.recovered) && d.recovered.length
      ? ' A change that was cut off was undone first: ' + d.recovered.map(labelOf).join(', ') + '.'
      : '';
  }

  function clearMarks() {
    for (const input of fields()) {
      input.removeAttribute('aria-invalid');
      const err = $('err-' + input.dataset.key);
      err.hidden = true;
      err.textContent = '';
    }
    marks();
  }

  function mark(key, reason) {
    const input = $('in-' + key);
    if (!input) return false;
    const err = $('err-' + key);
    err.textContent = sentence(reason);
    err.hidden = false;
    input.setAttribute('aria-invalid', 'true');
    marks();
    return true;
  }

  // The changed fields as the endpoint takes them, or null when one cannot be sent.
  function edits() {
    const out = {};
    let bad = null;
    for (const input of fields()) {
      const key = input.dataset.key;
      const v = valueOf(input);
      if (input.disabled || v === input.dataset.orig) continue;
      if (input.dataset.kind === 'name') {
        out[key] = v;
        continue;
      }
      const t = v.trim();
      if (!/^-?\d+$/.test(t)) {
        mark(key, (input.validity && input.validity.badInput) || t !== '' ? 'Not a whole number.' : 'A value is needed.');
        bad = bad || input;
        continue;
      }
      out[key] = Number(t);
    }
    if (bad) {
      bad.focus();
      return null;
    }
    return out;
  }

  function showResult(text, lines, errors) {
    const list = $('changes');
    const errs = $('errors');
    list.textContent = '';
    errs.textContent = '';
    for (const l of lines) list.appendChild(el('li', {}, l));
    for (const e of errors || []) errs.appendChild(el('li', {}, sentence(e)));
    $('result-text').textContent = text;
    $('result').hidden = false;
    say(text);
  }

  function changeLines(d) {
    return (Array.isArray(d.changes) ? d.changes : []).map((c) =>
      labelOf(c.key) + ': ' + words(c.key, c.old) + ' → ' + words(c.key, c.new));
  }

  // What the camera holds now, from a fresh reading: the page shows it, and the fields the
  // owner edited stay edited.
  function snapshot() {
    const out = {};
    for (const input of fields()) out[input.dataset.key] = input.dataset.orig;
    return out;
  }

  // The settings changed since the page read them: it reads them again, keeps every edit, and
  // says what someone else changed (and the owner's own value where both changed one).
  async function conflict() {
    const before = snapshot();
    const kept = dirty();
    $('result').hidden = true;
    if (!(await load(true))) return;
    const now = snapshot();
    const list = $('conflict-list');
    list.textContent = '';
    for (const key in before) {
      if (!(key in now) || now[key] === before[key]) continue;
      let t = labelOf(key) + ': was ' + words(key, before[key]) + ', now ' + words(key, now[key]);
      if (key in kept) t += ', yours ' + words(key, kept[key]);
      list.appendChild(el('li', { id: 'theirs-' + key }, t + '.'));
    }
    const n = list.children.length;
    $('conflict-text').textContent = 'The settings were changed meanwhile, by another page or program: ' +
      'nothing was applied. Your edits are kept; check them and apply again. ' +
      (n ? 'Changed since you read them:' : 'No setting on this page differs now.');
    $('conflict').hidden = false;
    say('The settings were changed meanwhile: nothing was applied; your edits are kept.');
    $('conflict').focus();
  }

  // An answer that is not the endpoint's word for the change: whatever happened, the settings
  // are read again and the page tells what the camera holds of each value sent.
  async function truth(r, sent) {
    const why = r.status === 0 ? 'The camera did not answer' : r.json
      ? 'The change failed (' + (r.doc.errors || []).map(plain).join(' ') + ')'
      : 'The web server answered ' + r.status + ' instead of the camera';
    const d = await load(true);
    if (!d) {
      showResult(why + ', and the settings cannot be read now: reload the page to see what the camera holds.', []);
      return;
    }
    const lines = [];
    for (const key in sent) {
      const s = setting(key);
      if (!s) continue;
      const held = s.value === null ? '' : String(s.value);
      lines.push(labelOf(key) + ': ' + words(key, held) +
        (held === String(sent[key]) ? ' (as you asked)' : ' (you asked ' + words(key, sent[key]) + ')'));
    }
    showResult(why + '. The settings were read again: this is what the camera holds now' +
      (lines.length ? ' of the values sent:' : '.') + recoveredText(d), lines);
  }

  // POST of settings or of an import, dry or for real, and what the page shows of the answer.
  async function post(path, body, dry, what, sent) {
    if (busy) return;
    busy = true;
    try {
      const r = await call('POST', path + (dry ? '?dryRun=1' : ''), body, true);
      $('conflict').hidden = r.status === 412 ? $('conflict').hidden : true;
      if (r.status === 412 && r.json) {
        await conflict();
        return;
      }
      const d = r.doc;
      const refused = Array.isArray(d.refused) ? d.refused : [];
      if (r.status === 200 && d.ok === true) {
        const lines = changeLines(d);
        const text = dry
          ? what + ' preview: ' + (lines.length ? 'these changes would be made.' : 'nothing would change.')
          : (lines.length ? what + ' applied.' : 'Nothing changed: the settings already hold these values.');
        if (!dry) {
          await load(false);
          await loadMasks(); // which file is chosen by what may have changed
          if (path === 'import') $('import-text').value = '';
        }
        showResult(text + recoveredText(d), lines);
        $('result').focus();
        return;
      }
      // The endpoint's own refusal comes before anything is changed.
      if (r.json && (r.status === 503 || (r.status >= 400 && r.status < 500))) {
        showResult(refused.length ? 'Nothing was changed: some values were refused.' : 'Nothing was changed.', [],
          refused.length ? [] : d.errors);
        let first = null;
        for (const ref of refused) {
          let t = ref.reason || 'refused';
          if (ref.blockedBy) t += ' (blocked by ' + labelOf(ref.blockedBy.key) + ' = ' + words(ref.blockedBy.key, ref.blockedBy.value) + ')';
          if (mark(ref.key, t) && !first) first = $('in-' + ref.key);
        }
        (first || $('result')).focus();
        return;
      }
      await truth(r, dry ? {} : sent);
      $('result').focus();
    } finally {
      busy = false;
    }
  }

  async function submitSettings(dry) {
    clearMarks();
    const body = edits();
    if (body === null) {
      say('Nothing was sent: a field holds no whole number.');
      return;
    }
    if (Object.keys(body).length === 0) {
      say('No field was changed.');
      return;
    }
    await post('settings', body, dry, 'Settings', body);
  }

  // --- the camera's state ---------------------------------------------------------------

  const DONE = {
    boot: 'The coprocessor was booted.',
    shutdown: 'The coprocessor was shut down: every function has stopped.',
    openDis: 'DIS was opened.',
    closeDis: 'DIS was closed.',
    repair: 'The setting file was made again from its template.'
  };

  // An action through the endpoint; whatever its answer, the page then shows the camera as it
  // is, with the owner's edits kept.
  async function act(name, body, question) {
    if (busy || (question && !window.confirm(question))) return;
    busy = true;
    try {
      const r = await call('POST', 'actions/' + name, body || {});
      const d = await load(true);
      const text = r.status === 200
        ? DONE[name] + recoveredText(r.doc)
        : r.json
          ? sentence((r.doc.errors || []).join(' ')) + '.'
          : (r.status ? 'The web server answered ' + r.status + ' instead of the camera' : 'The camera did not answer') +
            (d ? '; the page shows what it holds now.' : '.');
      $('camera-status').textContent = text;
      say(text);
    } finally {
      busy = false;
    }
  }

  function repair(func) {
    act('repair', { function: func }, 'Replace the ' + func.toUpperCase() + ' setting file with the ' +
      'template’s default settings? What it holds now cannot be read and is lost.');
  }

  // --- import ---------------------------------------------------------------------------

  async function submitImport(dry) {
    clearMarks();
    const text = $('import-text').value;
    if (!text.trim()) {
      say('Choose a settings file or type KEY=VALUE lines first.');
      $('import-file').focus();
      return;
    }
    const sent = {};
    for (const line of text.split('\n')) {
      const m = /^\s*([a-z]+\.\w+)\s*=\s*(.*?)\s*$/.exec(line);
      if (m) sent[m[1]] = m[2];
    }
    await post('import', { text: text }, dry, 'Import', sent);
  }

  // --- masks ----------------------------------------------------------------------------

  function maskSay(text) {
    $('mask-status').textContent = text;
  }

  async function loadMasks() {
    const r = await call('GET', 'masks');
    const body = $('masks').tBodies[0];
    body.textContent = '';
    if (r.status !== 200) {
      $('masks-note').textContent = 'Cannot list the mask files: ' + (r.doc.errors || []).map(plain).join(' ');
      return;
    }
    $('masks-note').textContent = r.doc.cut ? 'The folder holds more files than are listed here.' : '';
    for (const m of r.doc.files || []) {
      const row = el('tr');
      row.appendChild(el('td', {}, m.name));
      row.appendChild(el('td', {}, m.kind || ''));
      row.appendChild(el('td', {}, String(m.size)));
      const chosen = (m.chosenBy || []).map((k) => (k === 'common.maskFile' ? 'Common mask' : labelOf(k))).join(', ');
      const chosenId = 'chosen-' + m.name;
      row.appendChild(el('td', { id: chosenId }, chosen || '—'));
      const cell = el('td');
      const del = el('button', { type: 'button', 'aria-label': 'Delete ' + m.name }, 'Delete');
      if (chosen) {
        del.disabled = true;
        del.setAttribute('aria-describedby', chosenId);
        del.title = 'In use by ' + chosen;
      }
      del.addEventListener('click', () => deleteMask(m.name));
      cell.appendChild(del);
      row.appendChild(cell);
      body.appendChild(row);
    }
  }

  function toBase64(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(bin);
  }

  async function uploadMask() {
    const file = $('mask-file').files[0];
    if (!file) {
      maskSay('Choose a mask file first.');
      $('mask-file').focus();
      return;
    }
    // Busy from the click on: reading the file comes before the request.
    pending(1);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const r = await call('PUT', 'masks/' + encodeURIComponent(file.name), { data: toBase64(bytes) });
      if (r.status === 200 || r.status === 201) {
        maskSay('Uploaded ' + file.name + '.');
        $('mask-file').value = '';
        await loadMasks();
        await load(true); // the new file is now a choice: the settings' revision moved
      } else {
        maskSay('Not uploaded: ' + (r.doc.errors || []).map(plain).join(' '));
      }
    } finally {
      pending(-1);
    }
  }

  async function deleteMask(name) {
    if (!window.confirm('Delete the mask file ' + name + '?')) return;
    const r = await call('DELETE', 'masks/' + encodeURIComponent(name));
    if (r.status === 204 || r.status === 200) {
      maskSay('Deleted ' + name + '.');
      await loadMasks();
      await load(true);
    } else {
      maskSay('Not deleted: ' + (r.doc.errors || []).map(plain).join(' '));
    }
  }

  // --- wiring ---------------------------------------------------------------------------

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    submitSettings(false);
  });
  form.addEventListener('input', marks);
  form.addEventListener('change', marks);
  $('preview').addEventListener('click', () => submitSettings(true));
  $('discard').addEventListener('click', () => {
    for (const input of fields()) put(input, input.dataset.orig);
    clearMarks();
    $('result').hidden = $('conflict').hidden = true;
    say('Edits discarded.');
  });
  $('boot').addEventListener('click', () => act('boot'));
  $('shutdown').addEventListener('click', () => act('shutdown', {}, 'Shut down the coprocessor? ' +
    'Object detection, the tampering alarm, face detection and DIS stop until it is booted again.'));
  $('open-dis').addEventListener('click', () => act('openDis'));
  $('close-dis').addEventListener('click', () => act('closeDis'));
  $('import-file').addEventListener('change', async () => {
    const file = $('import-file').files[0];
    if (file) $('import-text').value = await file.text();
  });
  $('import-preview').addEventListener('click', () => submitImport(true));
  $('import-apply').addEventListener('click', () => submitImport(false));
  $('mask-upload').addEventListener('click', uploadMask);

  load(false).then((d) => {
    if (d) say('These are the settings the camera holds now.');
    return loadMasks();
  });
})();
