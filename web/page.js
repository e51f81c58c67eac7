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
  const tabOrder = edits.slice().sort((a, b) => a.tabIndex - b.tabIndex);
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
  // and every place and size follow in proportion; the client area keeps its size.
  function scaleLayout() {
    const client = byId('client');
    const probe = document.createElement('span');
    probe.textContent = '0';
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.whiteSpace = 'pre';
    client.appendChild(probe);
    const measured = Math.round(probe.getBoundingClientRect().height);
    client.removeChild(probe);
    if (measured === FORM.textHeight || measured <= 0) return;
    client.style.fontSize = mulDiv(FORM.fontHeight, measured, FORM.textHeight) + 'px';
    for (const c of FORM.controls) {
      const style = byId(c.name).style;
      style.left = mulDiv(c.left, measured, FORM.textHeight) + 'px';
      style.top = mulDiv(c.top, measured, FORM.textHeight) + 'px';
      style.width = mulDiv(c.width, measured, FORM.textHeight) + 'px';
      style.height = mulDiv(c.height, measured, FORM.textHeight) + 'px';
    }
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

  // Only an input's change recalculates, so a result field never has the focus here; a field
  // without the focus shows its text from the first character. An unchanged text keeps its
  // selection.
  function setResultText(field, text) {
    if (field.value !== text) field.value = text;
  }

  // Every change of an input: all of the recalculation first, then the fields, or the error box
  // and no change at all.
  function recalculate() {
    const r = recalculateTexts(nField.value, rateField.value);
    if (!r.ok) {
      showError(r.message);
      return;
    }
    for (let k = 0; k < kFactorCount; ++k) {
      setResultText(resultFields[k], r.texts[k]);
      setHint(resultFields[k], r.hints[k]);
    }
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

  for (const type of ['keydown', 'keyup', 'mousedown', 'mouseup', 'dblclick']) {
    window.addEventListener(type, cancelHint, true);
  }
  window.addEventListener('focus', cancelHint);
  window.addEventListener('blur', cancelHint);
  document.addEventListener('mousemove', (event) => {
    pointerOver(resultFields.includes(event.target) ? event.target : null);
  }, true);
  document.documentElement.addEventListener('mouseleave', () => pointerOver(null));

  // The first focus: N, with its text selected.
  nField.focus();
  nField.select();
})();
