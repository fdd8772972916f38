// The camera's analytics settings page. Everything the page shows comes from the camera's
// endpoint under api/; the page itself keeps no copy beyond what it is showing now.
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

  let etag = null; // revision of the settings on screen, sent back as If-Match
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

  function say(text) {
    $('status').textContent = text;
  }

  // Requests in flight, on the root element: the style shows the page as busy meanwhile.
  function pending(step) {
    const root = document.documentElement;
    root.dataset.pending = String(Number(root.dataset.pending || 0) + step);
  }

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
      return { status: 0, doc: { errors: ['The camera did not answer (' + e.message + ').'] } };
    } finally {
      pending(-1);
    }
    let doc = {};
    if (text) {
      try {
        doc = JSON.parse(text);
      } catch (e) {
        doc = { errors: ['Unexpected answer (HTTP ' + res.status + '): ' + text.slice(0, 200)] };
      }
    }
    if (!res.ok && !Array.isArray(doc.errors)) doc.errors = ['HTTP ' + res.status + ' ' + res.statusText];
    return { status: res.status, doc: doc, etag: res.headers.get('ETag') };
  }

  // --- settings -------------------------------------------------------------------------

  function stateText(func, f, booted) {
    if (func === 'common') return '';
    const on = func === 'dis' ? 'open' : 'running';
    const off = func === 'dis' ? 'closed' : 'stopped';
    if (f.running === true) return on;
    if (f.running === null || f.running === undefined) return 'state unknown: the engine could not report it';
    if (booted === true) return off;
    return off + '; the coprocessor is off or idle (the camera cannot tell which)';
  }

  function rangeText(s) {
    if (Array.isArray(s.values)) {
      if (s.values.length && typeof s.values[0] === 'string') {
        return s.valuesCut ? 'Files of this kind in the mask folder (more exist than are listed).' : 'Files of this kind in the mask folder.';
      }
      return 'One of ' + s.values.join(', ') + '.';
    }
    if (typeof s.min === 'number') return s.min + ' to ' + s.max + '.';
    return '';
  }

  function fieldFor(func, name, s, f) {
    const key = func + '.' + name;
    const box = el('div', { class: 'field', id: 'field-' + key });
    const inputId = 'in-' + key;
    box.appendChild(el('label', { for: inputId }, name));
    const names = Array.isArray(s.values) && s.values.length > 0 && typeof s.values[0] === 'string';
    const shownValue = s.value === null || s.value === undefined ? '' : String(s.value);
    let input;
    if (Array.isArray(s.values)) {
      input = el('select', { id: inputId });
      const opts = s.values.map(String);
      if (shownValue === '') input.appendChild(el('option', { value: '' }, 'none'));
      else if (opts.indexOf(shownValue) < 0) opts.unshift(shownValue);
      for (const v of opts) input.appendChild(el('option', { value: v }, v));
      input.value = shownValue;
    } else {
      input = el('input', {
        id: inputId, type: 'number', inputmode: 'numeric', step: 1,
        min: s.min, max: s.max, placeholder: shownValue === '' ? 'none' : null
      });
      input.value = shownValue;
    }
    input.name = key;
    input.dataset.key = key;
    input.dataset.kind = names ? 'name' : 'number';
    input.dataset.orig = shownValue;
    const described = [];
    const hint = rangeText(s);
    if (hint) {
      box.appendChild(el('span', { class: 'hint', id: 'hint-' + key }, hint));
      described.push('hint-' + key);
    }
    if (s.inRange === false) {
      box.appendChild(el('span', { class: 'warn', id: 'out-' + key }, 'The value held is outside what the camera allows now.'));
      described.push('out-' + key);
    }
    // The camera says which fields its state locks, and why, in the words a change would get.
    const why = s.locked || '';
    if (why) {
      input.disabled = true;
      box.appendChild(el('span', { class: 'why', id: 'why-' + key }, why));
      described.push('why-' + key);
    }
    const err = el('span', { class: 'err', id: 'err-' + key });
    err.hidden = true;
    box.appendChild(err);
    input.dataset.described = described.join(' ');
    if (described.length) input.setAttribute('aria-describedby', described.join(' '));
    box.insertBefore(input, box.children[1]);
    return box;
  }

  function render(doc) {
    const root = $('functions');
    root.textContent = '';
    for (const func of ORDER) {
      const f = doc[func];
      if (!f) continue;
      const sec = el('section', { class: 'func', 'aria-labelledby': 'h-' + func, id: 'func-' + func });
      sec.appendChild(el('h2', { id: 'h-' + func }, TITLES[func]));
      if (f.error !== undefined) {
        sec.appendChild(el('p', { class: 'err', id: 'state-' + func }, 'Cannot be read: ' + f.error));
        root.appendChild(sec);
        continue;
      }
      const state = stateText(func, f, doc.booted);
      if (state) {
        const p = el('p', { class: 'state', id: 'state-' + func }, 'State: ');
        p.appendChild(el('strong', {}, state));
        sec.appendChild(p);
      }
      if (func === 'common') {
        sec.appendChild(el('p', { class: 'hint' }, 'The mask value takes effect when a common mask is next given to the coprocessor.'));
      }
      const grid = el('div', { class: 'grid' });
      const settings = f.settings || {};
      for (const name in settings) grid.appendChild(fieldFor(func, name, settings[name], f));
      sec.appendChild(grid);
      root.appendChild(sec);
    }
    const running = ORDER.some((k) => doc[k] && doc[k].running === true);
    say(doc.booted === true || running ? 'Coprocessor booted.' : 'Coprocessor off or idle: no function runs.');
  }

  function fields() {
    return Array.prototype.slice.call(form.querySelectorAll('[data-key]'));
  }

  // Raw text of every field the user changed, to put back after a reload that keeps edits.
  function dirty() {
    const out = {};
    for (const input of fields()) {
      if (!input.disabled && input.value !== input.dataset.orig) out[input.dataset.key] = input.value;
    }
    return out;
  }

  async function load(keep) {
    const kept = keep ? dirty() : {};
    const r = await call('GET', 'settings');
    if (r.status !== 200) {
      say('Cannot load the settings: ' + (r.doc.errors || []).join(' '));
      return false;
    }
    etag = r.etag;
    render(r.doc);
    for (const key in kept) {
      const input = $('in-' + key);
      if (input && !input.disabled) input.value = kept[key];
    }
    $('conflict').hidden = true;
    return true;
  }

  function clearMarks() {
    for (const input of fields()) {
      input.removeAttribute('aria-invalid');
      const d = input.dataset.described;
      if (d) input.setAttribute('aria-describedby', d);
      else input.removeAttribute('aria-describedby');
      const err = $('err-' + input.dataset.key);
      err.hidden = true;
      err.textContent = '';
    }
  }

  function mark(key, reason) {
    const input = $('in-' + key);
    if (!input) return false;
    const err = $('err-' + key);
    err.textContent = reason;
    err.hidden = false;
    input.setAttribute('aria-invalid', 'true');
    input.setAttribute('aria-describedby', ((input.dataset.described || '') + ' err-' + key).trim());
    return true;
  }

  // The changed fields as the endpoint takes them, or null when one cannot be sent.
  function edits() {
    const out = {};
    let bad = null;
    for (const input of fields()) {
      if (input.disabled || input.value === input.dataset.orig) continue;
      const key = input.dataset.key;
      if (input.dataset.kind === 'name') {
        out[key] = input.value;
        continue;
      }
      const t = input.value.trim();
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

  function showResult(doc, dry, what, status) {
    const box = $('result');
    const list = $('changes');
    const errs = $('errors');
    list.textContent = '';
    errs.textContent = '';
    const changes = Array.isArray(doc.changes) ? doc.changes : [];
    for (const c of changes) {
      list.appendChild(el('li', {}, c.key + ': ' + c.old + ' -> ' + c.new));
    }
    for (const e of doc.errors || []) errs.appendChild(el('li', {}, e));
    let text;
    if (doc.ok === true && dry) text = changes.length ? what + ' preview: these changes would be made.' : what + ' preview: nothing would change.';
    else if (doc.ok === true) text = changes.length ? what + ' applied.' : 'Nothing changed: the settings already hold these values.';
    else if (status === 0) text = 'No answer from the camera: reload to see whether anything changed.';
    else if (Array.isArray(doc.refused) && doc.refused.length) text = 'Nothing was changed: some values were refused.';
    else text = 'Nothing was changed.';
    $('result-text').textContent = text;
    box.hidden = false;
    return text;
  }

  function refusedText(r) {
    let t = r.reason || 'refused';
    if (r.blockedBy) t += ' (blocked by ' + r.blockedBy.key + ' = ' + r.blockedBy.value + ')';
    return t;
  }

  function conflict() {
    $('conflict').hidden = false;
    $('result').hidden = true;
    say('The settings were changed meanwhile: reload them before applying.');
    $('reload').focus();
  }

  // POST of settings or of an import, dry or for real, and what the page shows of the answer.
  async function post(path, body, dry, what) {
    if (busy) return;
    busy = true;
    try {
      const r = await call('POST', path + (dry ? '?dryRun=1' : ''), body, true);
      if (r.status === 412) {
        conflict();
        return;
      }
      const text = showResult(r.doc, dry, what, r.status);
      let first = null;
      for (const ref of r.doc.refused || []) {
        if (mark(ref.key, refusedText(ref)) && !first) first = $('in-' + ref.key);
      }
      if (r.status === 200 && !dry) {
        await load(false);
        await loadMasks(); // which file is chosen by what may have changed
        $('import-text').value = path === 'import' ? '' : $('import-text').value;
      }
      say(text);
      if (first) first.focus();
      else $('result').focus();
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
    await post('settings', body, dry, 'Settings');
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
    await post('import', { text: text }, dry, 'Import');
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
      $('masks-note').textContent = 'Cannot list the mask files: ' + (r.doc.errors || []).join(' ');
      return;
    }
    $('masks-note').textContent = r.doc.cut ? 'The folder holds more files than are listed here.' : '';
    for (const m of r.doc.files || []) {
      const row = el('tr');
      row.appendChild(el('td', {}, m.name));
      row.appendChild(el('td', {}, m.kind || ''));
      row.appendChild(el('td', {}, String(m.size)));
      const chosen = (m.chosenBy || []).join(', ');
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
    // In flight from the file's read on: the request itself starts only once it is read.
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
        maskSay('Not uploaded: ' + (r.doc.errors || []).join(' '));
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
      maskSay('Not deleted: ' + (r.doc.errors || []).join(' '));
    }
  }

  // --- wiring ---------------------------------------------------------------------------

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    submitSettings(false);
  });
  $('preview').addEventListener('click', () => submitSettings(true));
  $('discard').addEventListener('click', () => {
    clearMarks();
    for (const input of fields()) input.value = input.dataset.orig;
    $('result').hidden = true;
    say('Edits discarded.');
  });
  $('reload').addEventListener('click', async () => {
    if (await load(false)) {
      $('result').hidden = true;
      say('Reloaded: these are the settings now.');
      const first = fields().find((i) => !i.disabled);
      if (first) first.focus();
    }
  });
  $('import-file').addEventListener('change', async () => {
    const file = $('import-file').files[0];
    if (file) $('import-text').value = await file.text();
  });
  $('import-preview').addEventListener('click', () => submitImport(true));
  $('import-apply').addEventListener('click', () => submitImport(false));
  $('mask-upload').addEventListener('click', uploadMask);

  load(false);
  loadMasks();
})();
