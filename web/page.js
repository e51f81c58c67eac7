// The page's behaviour: the window's rules for its fields, its tooltips and its error box, with
// the recalculation of the WebAssembly core behind every change of an input.
(function () {
  'use strict';

  const kHintPauseMs = 800;
  const kMaxShortText = 255;
  const kFactorCount = 9;

  // The module, compiled and started before the first line below runs; the tools beside the
  // window use the same one.
  const core = {};
  createFactorsCore(core);
  core._factors_start();
  window.factorsCore = core;

  // Read once, as the window reads its locale once at start-up.
  const decimalSeparator = decimalSeparatorOf(undefined);

  const byId = (id) => document.getElementById(id);
  const edits = Array.from(document.querySelectorAll('#client input'));
  // The fields come in the document in the window's tab order.
  const tabOrder = edits;
  const nField = byId('Edit1');
  const rateField = byId('Edit2');
  const resultFields = ['Edit3', 'Edit4', 'Edit5', 'Edit6', 'Edit7', 'Edit8', 'Edit9', 'Edit10',
                        'Edit11'].map(byId);
  const hintWindow = byId('hint');
  const errorBox = byId('errorBox');

  // a * m / d rounded half away from zero, as the window's scaling rounds.
  function mulDiv(a, m, d) {
    const q = Math.floor((2 * Math.abs(a * m) + d) / (2 * d));
    return a * m < 0 ? -q : q;
  }

  // The window's scaling: when its font does not measure the designed text height here, the font
  // and every place and size follow in proportion; the client area keeps its size. A view
  // narrower than the window has a layout of its own, which this leaves alone.
  function scaleLayout() {
    const client = byId('client');
    const probe = document.createElement('span');
    probe.textContent = '0';
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.whiteSpace = 'pre';
    probe.style.fontSize = FORM.fontHeight + 'px';
    client.appendChild(probe);
    const measured = Math.round(probe.getBoundingClientRect().height);
    client.removeChild(probe);
    if (measured === FORM.textHeight || measured <= 0) return;
    const scaled = (v) => mulDiv(v, measured, FORM.textHeight) + 'px';
    const rules = [`#client{font-size:${scaled(FORM.fontHeight)}}`];
    for (const c of FORM.controls) {
      let selector = '#' + c.name;
      if (byId(c.name + '-shown') !== null) selector += `,#${c.name}-shown`;
      rules.push(`${selector}{left:${scaled(c.left)};top:${scaled(c.top)};` +
                 `width:${scaled(c.width)};height:${scaled(c.height)}}`);
    }
    const style = document.createElement('style');
    style.textContent = `@media (min-width: ${FORM.width}px) {\n${rules.join('\n')}\n}`;
    document.head.appendChild(style);
  }

  // --- The core -------------------------------------------------------------------------------

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The part of a field's text that a read of it can give, as UTF-8 on the module's heap (the
  // caller frees it), or null when the heap has no room. A read gives 255 characters at most, and
  // 510 UTF-16 units always hold them: the core cuts the rest exactly.
  function heapText(text) {
    const bytes = encoder.encode(text.slice(0, 2 * kMaxShortText));
    const at = core._malloc(bytes.length + 1);
    if (at === 0) return null;
    core.HEAPU8.set(bytes, at);
    return {at, length: bytes.length};
  }

  // The recalculation of the two texts: {ok: true, texts, hints} or {ok: false, kind, message}.
  function recalculateTexts(nText, rateText) {
    const args = [nText, rateText, decimalSeparator].map(heapText);
    const answer = args.includes(null) ?
        core._factors_out_of_memory() :
        core._factors_recalculate(args[0].at, args[0].length, args[1].at, args[1].length,
                                  args[2].at, args[2].length);
    for (const a of args) {
      if (a !== null) core._free(a.at);
    }
    const field = (k) => {
      const at = core._factors_field(answer, k);
      return decoder.decode(core.HEAPU8.subarray(at, at + core._factors_field_bytes(answer, k)));
    };
    let result;
    if (core._factors_ok(answer)) {
      const fields = Array.from({length: 2 * kFactorCount}, (_, k) => field(k));
      result = {ok: true, texts: fields.slice(0, kFactorCount), hints: fields.slice(kFactorCount)};
    } else {
      result = {ok: false, kind: field(0), message: field(1)};
    }
    core._factors_free(answer);
    return result;
  }

  // --- The fields -----------------------------------------------------------------------------

  function setHint(field, hint) {
    field.dataset.hint = hint;
    // What the tooltip says of the value, for a screen reader too.
    field.setAttribute('aria-description', hint);
  }

  // What a result field shows while it has no focus: its whole text when that fits, or else a
  // shortened form that cannot be read as another number. The cut keeps the leading characters
  // as far as they fit, never fewer than the whole part before the decimal separator, and never
  // ends in the separator; an ellipsis stands where characters are hidden, and a scientific
  // text keeps its exponent:
  //   shortenedText('1.65424E36', fits) -> '1…E36'   (47 pixels of room at 12 pixels, as in
  //   shortenedText('10.00000', fits)   -> '10.00…'   the window's layout in DejaVu Sans Condensed)
  //   shortenedText('-123457.00000', fits) -> '-123457…', drawn at 10 pixels
  // Only when even the whole part, the ellipsis and the exponent do not fit is that form drawn
  // smaller (sizeToFit).
  const kEllipsis = '\u2026';

  function shortenedText(text, fits) {
    if (fits(text)) return text;
    const e = text.lastIndexOf('E');
    const exponent = e > 0 ? text.slice(e) : '';
    const digits = Array.from(e > 0 ? text.slice(0, e) : text);
    const separator = digits.indexOf(decimalSeparator);
    const wholePart = separator < 0 ? digits.length : separator;
    for (let keep = digits.length - 1; keep > wholePart; --keep) {
      if (keep === separator + 1) continue;
      const shortened = digits.slice(0, keep).join('') + kEllipsis + exponent;
      if (fits(shortened)) return shortened;
    }
    const kept = digits.slice(0, Math.max(wholePart, 1));
    return kept.join('') + (kept.length < digits.length ? kEllipsis : '') + exponent;
  }

  const measureContext = document.createElement('canvas').getContext('2d');

  // The room and the face of each result field, read again when its size changes, so that a
  // recalculation writes its texts without a layout of the page in between.
  const fieldMetrics = new Map();

  function measureField(field) {
    // A computed style is live: read once here, not on every width asked.
    const style = getComputedStyle(field);
    const face = [style.fontStyle, style.fontWeight];
    const family = style.fontFamily;
    const metrics = {
      room: field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      size: parseFloat(style.fontSize),
      font: (size) => `${face[0]} ${face[1]} ${size}px ${family}`,
    };
    fieldMetrics.set(field, metrics);
    return metrics;
  }

  let measureFont = '';

  function textWidth(text, metrics, size) {
    const font = metrics.font(size);
    // Setting the context's font parses it again; most widths are asked in one face.
    if (font !== measureFont) {
      measureContext.font = font;
      measureFont = font;
    }
    return measureContext.measureText(text).width;
  }

  // The largest size, in steps of a quarter pixel and not above the field's own, at which a text
  // fits the room.
  function sizeToFit(text, metrics) {
    let size = metrics.size;
    while (size > 1 && textWidth(text, metrics, size) > metrics.room) size -= 0.25;
    return size;
  }

  function showWithoutFocus(field) {
    const shown = byId(field.id + '-shown');
    if (shown === null) return;
    const metrics = fieldMetrics.get(field) ?? measureField(field);
    const text = field.value;
    const fits = (t) => metrics.room <= 0 || textWidth(t, metrics, metrics.size) <= metrics.room;
    const cut = !fits(text);
    field.classList.toggle('cut', cut);
    if (!cut) {
      shown.textContent = '';
      return;
    }
    const shortened = shortenedText(text, fits);
    shown.textContent = shortened;
    const fitted = sizeToFit(shortened, metrics);
    shown.style.fontSize = fitted < metrics.size ? fitted + 'px' : '';
  }

  // Only an input's change recalculates, so a result field never has the focus here. An unchanged
  // text keeps its selection.
  function setResultText(field, text) {
    if (field.value === text) return false;
    field.value = text;
    return true;
  }

  // Every change of an input: all of the recalculation first, then the fields, or the error box
  // and no change at all.
  function recalculate() {
    const r = recalculateTexts(nField.value, rateField.value);
    if (!r.ok) {
      showError(r.message);
      return;
    }
    const changed = resultFields.filter((field, k) => setResultText(field, r.texts[k]));
    resultFields.forEach((field, k) => setHint(field, r.hints[k]));
    // The shortened forms after all the texts, so that no style is worked out in between.
    for (const field of changed) showWithoutFocus(field);
  }

  // Tab and Shift+Tab go round the fields in the window's order and select the whole text.
  function onKeyDown(event) {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    const at = tabOrder.indexOf(event.target);
    if (at < 0) return;
    event.preventDefault();
    const next = tabOrder[(at + (event.shiftKey ? tabOrder.length - 1 : 1)) % tabOrder.length];
    next.focus();
    next.select();
  }

  // --- Tooltips -------------------------------------------------------------------------------

  let hintControl = null;  // the result field under the pointer
  let hintShown = false;
  let hintTimer = 0;

  // The text a field with this hint shows: the part before the first "|", at most 255
  // characters.
  function hintText(hint) {
    return Array.from(hint.split('|')[0]).slice(0, kMaxShortText).join('');
  }

  function hideHint() {
    clearTimeout(hintTimer);
    hintTimer = 0;
    hintWindow.hidden = true;
    hintShown = false;
  }

  function restartDelay() {
    clearTimeout(hintTimer);
    hintTimer = setTimeout(showHint, kHintPauseMs);
  }

  // On every key and button, and when the page is activated or left: hidden, and a new delay
  // while the pointer still rests on a field.
  function cancelHint() {
    hideHint();
    if (hintControl !== null) restartDelay();
  }

  function showHint() {
    hintTimer = 0;
    if (hintControl === null || errorBox.open || !document.hasFocus()) return;
    const text = hintText(hintControl.dataset.hint || '');
    if (text === '') return;
    hintWindow.textContent = text;
    // Just below the field, kept within the view; above it when there is no room below.
    const left = hintControl.offsetLeft;
    const top = hintControl.offsetTop + hintControl.offsetHeight;
    hintWindow.style.left = left + 'px';
    hintWindow.style.top = top + 'px';
    hintWindow.hidden = false;
    const r = hintWindow.getBoundingClientRect();
    const view = document.documentElement;
    if (r.right > view.clientWidth) {
      hintWindow.style.left = Math.max(left - (r.right - view.clientWidth), left - r.left) + 'px';
    }
    if (r.bottom > view.clientHeight) {
      hintWindow.style.top = (hintControl.offsetTop - r.height) + 'px';
    }
    hintShown = true;
  }

  function pointerOver(control) {
    if (control !== null && control.dataset.hint === undefined) control = null;
    if (control === hintControl) return;
    const wasShown = hintShown;
    hideHint();
    hintControl = control;
    if (control === null) return;
    if (wasShown) {
      showHint();
    } else {
      restartDelay();
    }
  }

  // A finger does not rest on the page: a tap on a result field shows its tooltip after the same
  // pause, and the next tap, wherever it falls, takes it away (or the one on its way).
  function onPointerDown(event) {
    if (event.pointerType !== 'touch') {
      cancelHint();
      return;
    }
    const hadHint = hintShown || hintTimer !== 0;
    hideHint();
    hintControl = null;
    const field = event.target;
    if (!hadHint && resultFields.includes(field) && field.dataset.hint !== undefined) {
      hintControl = field;
      restartDelay();
    }
  }

  // --- The error box --------------------------------------------------------------------------

  // Modal: nothing else of the page takes input until OK. Closing it gives the focus back to the
  // field that had it, with its selection; the inputs and the results are as they were.
  function showError(message) {
    hideHint();
    byId('errorText').textContent = message + '.';
    if (!errorBox.open) errorBox.showModal();
  }

  // --- Start ----------------------------------------------------------------------------------

  scaleLayout();
  for (const field of edits) field.addEventListener('keydown', onKeyDown);
  nField.addEventListener('input', recalculate);
  rateField.addEventListener('input', recalculate);
  byId('errorOk').addEventListener('click', () => errorBox.close());

  // Pointer events, not mouse events: the mouse events that follow a touch would count as a
  // pointer resting on the field.
  for (const type of ['keydown', 'keyup']) window.addEventListener(type, cancelHint, true);
  window.addEventListener('pointerdown', onPointerDown, true);
  window.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch') cancelHint();
  }, true);
  window.addEventListener('focus', cancelHint);
  window.addEventListener('blur', cancelHint);
  document.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'touch') return;
    pointerOver(resultFields.includes(event.target) ? event.target : null);
  }, true);
  document.documentElement.addEventListener('pointerleave', (event) => {
    if (event.pointerType !== 'touch') pointerOver(null);
  });

  // A new size of a field (the narrow layout, a scaled font) can change what fits; leaving a
  // field shows its text from the first character again.
  const resized = new ResizeObserver((entries) => {
    for (const entry of entries) {
      measureField(entry.target);
      showWithoutFocus(entry.target);
    }
  });
  for (const field of resultFields) {
    resized.observe(field);
    field.addEventListener('blur', () => {
      field.scrollLeft = 0;
    });
  }

  // The first focus: N, with its text selected.
  nField.focus();
  nField.select();
})();
