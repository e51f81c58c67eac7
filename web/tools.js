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
    const lines = text.split('\n');
    lines.pop();  // after the last line end
    return lines.map((line) => {
      if (!line.includes('"')) return line.split(',');
      const cells = [];
      for (const m of line.matchAll(/("(?:[^"]|"")*"|[^,]*)(,|$)/g)) {
        cells.push(m[1].startsWith('"') ? m[1].slice(1, -1).replace(/""/g, '"') : m[1]);
        if (m[2] === '') break;
      }
      return cells;
    });
  }

  // The rates of the rates field: its space-separated texts, or the whole text (an empty one is
  // the window's 1 %) when it has none.
  function ratesOf(text) {
    const rates = text.split(/[ \t]+/).filter((r) => r !== '');
    return rates.length === 0 ? [text] : rates;
  }

  // The first rows of a table go in at once, the rest a batch per frame, so that a long table
  // shows its first screen at once and the fields stay quick; printing puts in what is left first.
  const kFirstRows = 60;
  const kRowsPerFrame = 100;

  function rowsHtml(rows, from, to) {
    let html = '';
    for (let r = from; r < to; ++r) {
      const row = rows[r];
      html += `<tr><th scope="row">${escapeHtml(row[0])}</th>`;
      // A row whose computation failed holds the message and eight empty cells.
      if (row[2] === '' && row.slice(2).every((cell) => cell === '')) {
        html += `<td class="row-error" colspan="${row.length - 1}">${escapeHtml(row[1])}</td>`;
      } else {
        for (let c = 1; c < row.length; ++c) html += `<td>${escapeHtml(row[c])}</td>`;
      }
      html += '</tr>';
    }
    return html;
  }

  // The columns as wide as their widest text, set before the rows come, so that every later batch
  // of rows leaves the columns as they are.
  function colsHtml(rows) {
    const widths = rows[0].map((h) => h.length);
    for (let r = 1; r < rows.length; ++r) {
      const row = rows[r];
      if (row[2] === '') continue;  // a message spans the value columns
      for (let c = 0; c < row.length; ++c) widths[c] = Math.max(widths[c], row[c].length);
    }
    const total = widths.reduce((a, b) => a + b, 0);
    return {
      cols: widths.map((w) => `<col style="width:calc(${w}ch + 14px)">`).join(''),
      width: `calc(${total}ch + ${14 * widths.length}px)`,
    };
  }

  function tableHtml(k, rateCaption, rows) {
    const title = `i = ${escapeHtml(rateCaption)}%`;
    const head = rows[0];
    const columns = colsHtml(rows);
    let html = '<section class="rate-table">' +
        `<div class="rate-head"><h3 id="rateTitle${k}">${title}</h3>` +
        `<button type="button" class="download" data-table="${k}">Download CSV</button></div>` +
        `<div class="scroll" tabindex="0" role="region" aria-labelledby="rateTitle${k}">` +
        `<table style="width:${columns.width}"><colgroup>${columns.cols}</colgroup>` +
        `<thead><tr class="rate-row"><th colspan="${head.length}" scope="colgroup">` +
        `Interest table, ${title}</th></tr><tr class="groups"><td></td>`;
    for (const [name, span] of kGroups) {
      html += `<th colspan="${span}" scope="colgroup">${name}</th>`;
    }
    html += '</tr><tr>';
    for (const h of head) html += `<th scope="col">${escapeHtml(h)}</th>`;
    html += '</tr></thead><tbody>';
    html += rowsHtml(rows, 1, Math.min(rows.length, 1 + kFirstRows));
    return html + '</tbody></table></div></section>';
  }

  let tables = [];  // {rate, caption, bytes, rows, done} of each table shown
  let moreRowsFrame = 0;

  // Puts in the next rows of every table, at most `budget` of them.
  function addRows(budget) {
    const bodies = byId('tableOut').querySelectorAll('.rate-table tbody');
    tables.forEach((t, k) => {
      if (budget <= 0 || t.done === t.rows.length) return;
      const to = Math.min(t.rows.length, t.done + budget);
      bodies[k].insertAdjacentHTML('beforeend', rowsHtml(t.rows, t.done, to));
      budget -= to - t.done;
      t.done = to;
    });
    const complete = tables.every((t) => t.done === t.rows.length);
    byId('tableOut').setAttribute('aria-busy', complete ? 'false' : 'true');
    return complete;
  }

  function addRowsEachFrame() {
    moreRowsFrame = addRows(kRowsPerFrame) ? 0 : requestAnimationFrame(addRowsEachFrame);
  }

  function completeTables() {
    cancelAnimationFrame(moreRowsFrame);
    moreRowsFrame = 0;
    addRows(Infinity);
  }

  function showTables() {
    cancelAnimationFrame(moreRowsFrame);
    moreRowsFrame = 0;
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
      const rows = csvRows(r.out);
      html += tableHtml(shown.length, r.extra, rows);
      shown.push({rate, caption: r.extra, bytes: r.outBytes, rows,
                  done: Math.min(rows.length, 1 + kFirstRows)});
    }
    tables = shown;
    byId('tableError').textContent = errors.join('\n');
    byId('tableOut').innerHTML = html;
    moreRowsFrame = requestAnimationFrame(addRowsEachFrame);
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
  window.addEventListener('beforeprint', completeTables);

  for (const id of ['solveFactor', 'solveValue', 'solveN', 'solveRate', 'solveForPeriods',
                    'solveForRate']) {
    byId(id).addEventListener(id === 'solveFactor' || id.startsWith('solveFor') ? 'change' : 'input',
                              showSolve);
  }

  selectTab(tabs[0]);
  showTables();
  showSolve();
})();
