// The tools beside the window: interest tables, the solver and cash flows, each one of
// factors-cli's forms run by the WebAssembly core, so that the page shows what the program prints.
(function () {
  'use strict';

  const core = window.factorsCore;
  core._factors_tools_start();
  const decimalSeparator = decimalSeparatorOf(undefined);

  const byId = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // --- The core -------------------------------------------------------------------------------

  const kOk = 0;

  // One of the module's tool functions on texts and numbers: each text goes in as its UTF-8 bytes
  // and their count. The answer is {status, out, error, extra, outBytes}; outBytes are the output
  // exactly as the module wrote it, for a download.
  function runTool(fn, args) {
    const held = [];
    const flat = [];
    let exhausted = false;
    for (const a of args) {
      if (typeof a === 'number') {
        flat.push(a);
        continue;
      }
      const bytes = encoder.encode(a);
      const at = core._malloc(bytes.length + 1);
      if (at === 0) {
        exhausted = true;
        break;
      }
      core.HEAPU8.set(bytes, at);
      held.push(at);
      flat.push(at, bytes.length);
    }
    const answer = exhausted ? core._factors_tool_out_of_memory() : fn(...flat);
    for (const at of held) core._free(at);
    const bytesOf = (k) => {
      const at = core._factors_tool_text(answer, k);
      return core.HEAPU8.slice(at, at + core._factors_tool_text_bytes(answer, k));
    };
    const outBytes = bytesOf(0);
    const result = {
      status: core._factors_tool_status(answer),
      out: decoder.decode(outBytes),
      outBytes,
      error: decoder.decode(bytesOf(1)),
      extra: decoder.decode(bytesOf(2)),
    };
    core._factors_tool_free(answer);
    return result;
  }

  // --- Tabs and keys --------------------------------------------------------------------------

  const tabs = Array.from(document.querySelectorAll('#toolTabs [role="tab"]'));
  const toolNames = {tabTable: 'table', tabSolve: 'solve', tabFlows: 'flows'};

  function selectTab(tab) {
    for (const t of tabs) {
      const selected = t === tab;
      t.setAttribute('aria-selected', selected ? 'true' : 'false');
      t.tabIndex = selected ? 0 : -1;
      byId(t.getAttribute('aria-controls')).hidden = !selected;
    }
    // The print style prints the table tool's tables when that tool is the one shown.
    document.body.dataset.tool = toolNames[tab.id];
    if (tab.id === 'tabFlows') flowsChanged();
  }

  function onTabKey(event) {
    const at = tabs.indexOf(event.target);
    let next = -1;
    if (event.key === 'ArrowRight' || event.key === 'ArrowDown') next = (at + 1) % tabs.length;
    if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
      next = (at + tabs.length - 1) % tabs.length;
    }
    if (event.key === 'Home') next = 0;
    if (event.key === 'End') next = tabs.length - 1;
    if (next < 0) return;
    event.preventDefault();
    selectTab(tabs[next]);
    tabs[next].focus();
  }

  // The window keeps Tab among its own fields, so F6 is the way between it and the tools, as it
  // moves between the panes of a desktop program. Nothing moves while the error box is open.
  function onF6(event) {
    if (event.key !== 'F6' || event.altKey || event.ctrlKey || event.metaKey) return;
    if (byId('errorBox').open) return;
    event.preventDefault();
    if (byId('tools').contains(document.activeElement)) {
      const n = byId('Edit1');
      n.focus();
      n.select();
    } else {
      tabs.find((t) => t.getAttribute('aria-selected') === 'true').focus();
    }
  }

  // --- Table ----------------------------------------------------------------------------------

  const kGroups = [['Single payment', 2], ['Uniform series', 4], ['Arithmetic gradient', 3]];

  const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
      .replace(/>/g, '&gt;').replace(/"/g, '&quot;');

  // The rows of the CSV that the table form writes: fields split at commas, a quoted field with
  // its doubled quotes undone.
  function csvRows(text) {
    const rows = [];
    let row = [];
    let field = '';
    let quoted = false;
    for (let k = 0; k < text.length; ++k) {
      const c = text[k];
      if (quoted) {
        if (c === '"' && text[k + 1] === '"') {
          field += '"';
          ++k;
        } else if (c === '"') {
          quoted = false;
        } else {
          field += c;
        }
      } else if (c === '"') {
        quoted = true;
      } else if (c === ',') {
        row.push(field);
        field = '';
      } else if (c === '\n') {
        row.push(field);
        rows.push(row);
        row = [];
        field = '';
      } else {
        field += c;
      }
    }
    return rows;
  }

  // The rates of the rates field: its space-separated texts, or the whole text (an empty one is
  // the window's 1 %) when it has none.
  function ratesOf(text) {
    const rates = text.split(/[ \t]+/).filter((r) => r !== '');
    return rates.length === 0 ? [text] : rates;
  }

  function tableHtml(k, rateCaption, rows) {
    const title = `i = ${escapeHtml(rateCaption)}%`;
    const head = rows[0];
    let html = `<section class="rate-table" aria-labelledby="rateTitle${k}">` +
        `<div class="rate-head"><h3 id="rateTitle${k}">${title}</h3>` +
        `<button type="button" class="download" data-table="${k}">Download CSV</button></div>` +
        `<div class="scroll" tabindex="0" role="region" aria-labelledby="rateTitle${k}">` +
        `<table><thead><tr class="rate-row"><th colspan="${head.length}" scope="colgroup">` +
        `Interest table, ${title}</th></tr><tr class="groups"><td></td>`;
    for (const [name, span] of kGroups) {
      html += `<th colspan="${span}" scope="colgroup">${name}</th>`;
    }
    html += '</tr><tr>';
    for (const h of head) html += `<th scope="col">${escapeHtml(h)}</th>`;
    html += '</tr></thead><tbody>';
    for (let r = 1; r < rows.length; ++r) {
      const row = rows[r];
      html += `<tr><th scope="row">${escapeHtml(row[0])}</th>`;
      // A row whose computation failed holds the message and eight empty cells.
      if (row.slice(2).every((cell) => cell === '')) {
        html += `<td class="row-error" colspan="${row.length - 1}">${escapeHtml(row[1])}</td>`;
      } else {
        for (let c = 1; c < row.length; ++c) html += `<td>${escapeHtml(row[c])}</td>`;
      }
      html += '</tr>';
    }
    return html + '</tbody></table></div></section>';
  }

  let tables = [];  // {rate, caption, bytes} of each table shown

  function showTables() {
    const from = byId('tableFrom').value;
    const to = byId('tableTo').value;
    const errors = [];
    const shown = [];
    let html = '';
    for (const rate of ratesOf(byId('tableRates').value)) {
      const r = runTool(core._factors_tool_table, [rate, from, to, decimalSeparator]);
      if (r.status !== kOk) {
        errors.push(r.error);
        if (r.status !== 1) break;  // the range, the same for every rate
        continue;
      }
      html += tableHtml(shown.length, r.extra, csvRows(r.out));
      shown.push({rate, caption: r.extra, bytes: r.outBytes});
    }
    tables = shown;
    byId('tableError').textContent = errors.join('\n');
    byId('tableOut').innerHTML = html;
  }

  function download(k) {
    const t = tables[k];
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([t.bytes], {type: 'text/csv'}));
    link.download = `interest-table-${t.caption}-percent.csv`;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  // --- Solve ----------------------------------------------------------------------------------

  function showSolve() {
    const forRate = byId('solveForRate').checked;
    byId('solveN').disabled = !forRate;
    byId('solveRate').disabled = forRate;
    const given = forRate ? byId('solveN').value : byId('solveRate').value;
    const r = runTool(core._factors_tool_solve,
                      [Number(byId('solveFactor').value), byId('solveValue').value, given,
                       forRate ? 1 : 0, decimalSeparator]);
    const out = byId('solveOut');
    out.classList.toggle('failed', r.status !== kOk);
    out.textContent = r.status === kOk ? r.out : r.error;
  }

  // --- Cash flows -----------------------------------------------------------------------------

  function flowsChanged() {}

  // --- Start ----------------------------------------------------------------------------------

  for (const tab of tabs) {
    tab.addEventListener('click', () => selectTab(tab));
    tab.addEventListener('keydown', onTabKey);
  }
  document.addEventListener('keydown', onF6, true);

  for (const id of ['tableRates', 'tableFrom', 'tableTo']) {
    byId(id).addEventListener('input', showTables);
  }
  byId('tableOut').addEventListener('click', (event) => {
    const button = event.target.closest('button.download');
    if (button !== null) download(Number(button.dataset.table));
  });
  byId('tablePrint').addEventListener('click', () => window.print());

  for (const id of ['solveFactor', 'solveValue', 'solveN', 'solveRate', 'solveForPeriods',
                    'solveForRate']) {
    byId(id).addEventListener(id === 'solveFactor' || id.startsWith('solveFor') ? 'change' : 'input',
                              showSolve);
  }

  selectTab(tabs[0]);
  showTables();
  showSolve();
})();
