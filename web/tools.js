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

  // The columns as wide as their widest text, so that every later batch of rows leaves them as
  // they are (set again once the whole table is there).
  function columnsOf(rows) {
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
    const columns = columnsOf(rows);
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

  // Each table shown: its rate, caption and range texts; its rows, all of them once `whole`, and
  // the CSV bytes of the whole table; how many rows are in the page.
  let tables = [];
  let moreRowsFrame = 0;

  function tableAnswer(rate, from, to, maxRows) {
    return runTool(core._factors_tool_table, [rate, from, to, decimalSeparator, maxRows]);
  }

  // The whole table in place of its first rows, and the columns as wide as all of it needs.
  function makeWhole(k) {
    const t = tables[k];
    if (t.whole) return;
    const r = tableAnswer(t.rate, t.from, t.to, 0);
    t.rows = csvRows(r.out);
    t.bytes = r.outBytes;
    t.whole = true;
    const table = byId('tableOut').querySelectorAll('.rate-table table')[k];
    const columns = columnsOf(t.rows);
    table.style.width = columns.width;
    table.querySelector('colgroup').innerHTML = columns.cols;
  }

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
    const complete = tables.every((t) => t.whole && t.done === t.rows.length);
    byId('tableOut').setAttribute('aria-busy', complete ? 'false' : 'true');
    return complete;
  }

  // A frame's share: the whole of the next table that has only its first rows, or a batch of rows.
  function addRowsEachFrame() {
    const partial = tables.findIndex((t) => !t.whole);
    if (partial >= 0) {
      makeWhole(partial);
      moreRowsFrame = requestAnimationFrame(addRowsEachFrame);
      return;
    }
    moreRowsFrame = addRows(kRowsPerFrame) ? 0 : requestAnimationFrame(addRowsEachFrame);
  }

  function completeTables() {
    cancelAnimationFrame(moreRowsFrame);
    moreRowsFrame = 0;
    tables.forEach((t, k) => makeWhole(k));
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
      const r = tableAnswer(rate, from, to, kFirstRows);
      if (r.status !== kOk) {
        errors.push(r.error);
        if (r.status !== 1) break;  // the range, the same for every rate
        continue;
      }
      const rows = csvRows(r.out);
      html += tableHtml(shown.length, r.extra, rows);
      shown.push({rate, from, to, caption: r.extra, rows, done: rows.length, bytes: r.outBytes,
                  whole: rows.length - 1 < kFirstRows});
    }
    tables = shown;
    byId('tableError').textContent = errors.join('\n');
    byId('tableOut').innerHTML = html;
    // Busy until the last row is in.
    if (!addRows(0)) moreRowsFrame = requestAnimationFrame(addRowsEachFrame);
  }

  function download(k) {
    makeWhole(k);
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

  // Samples of the curve, fewer for a long list: each costs the list's length in steps.
  const kChartSamples = 81;
  const kChartSteps = 400000;
  // The chart's frame in its own units, which are pixels at the width it is drawn for: its text
  // keeps its size on a phone too.
  const kChart = {width: 640, height: 340, left: 72, right: 16, top: 16, bottom: 52};
  const kNarrowestChart = 300;
  const svgNs = 'http://www.w3.org/2000/svg';

  // A decimal text of a chart's number, with the page's decimal separator.
  const decimalText = (v, digits) => v.toFixed(digits).replace('.', decimalSeparator);

  // Round steps for an axis over [low, high]: 1, 2 or 5 times a power of ten, about five of them.
  function ticks(low, high) {
    const raw = (high - low) / 5;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    const out = [];
    for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
      out.push({value: v, text: Math.abs(v) < step / 2 ? '0' : axisText(v, step, digits)});
    }
    return out;
  }

  function axisText(v, step, digits) {
    if (Math.abs(v) >= 1e7 || step < 1e-6) return v.toExponential(2).replace('.', decimalSeparator);
    return decimalText(v, digits);
  }

  // The rates of return as the shown work lists them, under its "IRR:" line, one a line:
  // "  RATE%  (how PW goes there)". The chart marks exactly the rates the tool reports.
  function reportedRates(text) {
    const rates = [];
    const lines = text.split('\n');
    let at = lines.findIndex((l) => l.startsWith('IRR:'));
    if (at < 0) return rates;
    for (++at; at < lines.length; ++at) {
      const m = lines[at].match(/^ {2}(\S+)%  \((.*)\)$/);
      if (m === null) break;
      const kind = m[2].startsWith('beyond') ? 'beyond' :
          m[2].startsWith('a root of even multiplicity') ? 'double' : 'crossing';
      rates.push({text: m[1], rate: Number(m[1].replace(decimalSeparator, '.')), kind});
    }
    return rates;
  }

  // The chart's rates: from below the lowest to above the highest of 0 %, the chosen rate and
  // every rate of return, with room on either side, and never down to -100 %.
  function chartRange(rates) {
    let low = Math.min(0, ...rates);
    let high = Math.max(0, ...rates);
    const span = Math.max(10, high - low);
    const floor = (Math.min(0, ...rates) - 100) / 2;
    low = Math.max(floor, low - 0.12 * span);
    high += 0.12 * span;
    return [low, high];
  }

  // The curve from the module, line by line (see factors_tool_flows_curve).
  function curveData(text, data) {
    const num = (t) => (t === '-' ? null : Number(t));
    for (const line of text.split('\n')) {
      const f = line.split(' ');
      if (f[0] === 'rate') data.rate = {rate: Number(f[1]), pw: num(f[2]), pwText: f[3]};
      if (f[0] === 'pw') data.samples.push([Number(f[1]), num(f[2])]);
    }
    return data;
  }

  // PW against the rate as SVG: the curve, the zero line, every IRR marked on it and the chosen
  // rate with its PW.
  function chartSvg(data, rateText) {
    const room = chartRoom;
    const width = room > 0 ? Math.max(kNarrowestChart, Math.min(kChart.width, room)) : kChart.width;
    const c = {...kChart, width, height: Math.round(kChart.height * Math.min(1, 0.3 + width / 914))};
    const [x0, x1] = data.range;
    // PW heads for infinity towards -100 %: the scale follows the curve from the lowest rate of
    // interest on (0 %, the chosen rate, the IRRs with a PW), where the tail goes off the chart.
    const interest = [0, ...data.irrs.filter((r) => r.kind !== 'beyond').map((r) => r.rate)];
    if (data.rate !== null) interest.push(data.rate.rate);
    const from = Math.min(...interest);
    const shown = data.samples.filter(([x, y]) => y !== null && x >= from).map(([, y]) => y);
    const ys = shown.length > 0 ? shown :
        data.samples.map(([, y]) => y).filter((y) => y !== null);
    if (data.rate !== null && data.rate.pw !== null) ys.push(data.rate.pw);
    let y0 = Math.min(0, ...ys);
    let y1 = Math.max(0, ...ys);
    if (y1 - y0 === 0) y1 = y0 + 1;
    const pad = (y1 - y0) * 0.06;
    y0 -= pad;
    y1 += pad;
    const px = (x) => c.left + (x - x0) / (x1 - x0) * (c.width - c.left - c.right);
    const py = (y) => c.top + (y1 - y) / (y1 - y0) * (c.height - c.top - c.bottom);
    const f = (v) => v.toFixed(2);
    const bottom = c.height - c.bottom;

    let svg = `<svg xmlns="${svgNs}" viewBox="0 0 ${c.width} ${c.height}" role="img" ` +
        `aria-labelledby="chartTitle chartDesc" data-x0="${x0}" data-x1="${x1}" ` +
        `data-left="${c.left}" data-right="${c.width - c.right}">`;
    const irrWords = data.irrs.map((r) => `${r.text}%`).join(', ');
    svg += '<title id="chartTitle">PW against the rate</title>';
    svg += `<desc id="chartDesc">${data.irrs.length === 0 ? 'No IRR' :
        `IRR at ${escapeHtml(irrWords)}`}${data.rate !== null && data.rate.pw !== null ?
        `; PW(${escapeHtml(rateText)}%) = ${escapeHtml(data.rate.pwText)}` : ''}.</desc>`;
    // Grid and axes.
    for (const t of ticks(x0, x1)) {
      svg += `<line class="grid" x1="${f(px(t.value))}" x2="${f(px(t.value))}" y1="${c.top}" ` +
          `y2="${bottom}"/><text class="tick" x="${f(px(t.value))}" y="${bottom + 16}" ` +
          `text-anchor="middle">${escapeHtml(t.text)}</text>`;
    }
    for (const t of ticks(y0, y1)) {
      svg += `<line class="grid" x1="${c.left}" x2="${c.width - c.right}" y1="${f(py(t.value))}" ` +
          `y2="${f(py(t.value))}"/><text class="tick" x="${c.left - 6}" y="${f(py(t.value) + 4)}" ` +
          `text-anchor="end">${escapeHtml(t.text)}</text>`;
    }
    svg += `<rect class="frame" x="${c.left}" y="${c.top}" width="${c.width - c.left - c.right}" ` +
        `height="${bottom - c.top}"/>`;
    svg += `<line class="zero" x1="${c.left}" x2="${c.width - c.right}" y1="${f(py(0))}" ` +
        `y2="${f(py(0))}"/>`;
    svg += `<text class="axis" x="${(c.left + c.width - c.right) / 2}" y="${c.height - 10}" ` +
        'text-anchor="middle">Rate, i%</text>';
    svg += `<text class="axis" x="14" y="${(c.top + bottom) / 2}" text-anchor="middle" ` +
        `transform="rotate(-90 14 ${(c.top + bottom) / 2})">PW</text>`;
    // The curve, broken where the computation gives no PW.
    let path = '';
    let pen = false;
    for (const [x, y] of data.samples) {
      if (y === null) {
        pen = false;
        continue;
      }
      // Far beyond the chart a point only gives the line's direction.
      const span = y1 - y0;
      path += `${pen ? 'L' : 'M'}${f(px(x))} ${f(py(Math.max(y0 - 10 * span, Math.min(y1 + 10 * span, y))))}`;
      pen = true;
    }
    svg += `<clipPath id="plotArea"><rect x="${c.left}" y="${c.top}" ` +
        `width="${c.width - c.left - c.right}" height="${bottom - c.top}"/></clipPath>` +
        `<path class="curve" clip-path="url(#plotArea)" d="${path}"/>`;
    // The chosen rate: a line down to the axis and its PW, written at the top of the chart.
    if (data.rate !== null && data.rate.pw !== null) {
      const x = px(data.rate.rate);
      const y = py(data.rate.pw);
      const right = x > (c.left + c.width - c.right) / 2;
      svg += `<line class="chosen" x1="${f(x)}" x2="${f(x)}" y1="${c.top}" y2="${bottom}"/>` +
          `<rect class="rate-mark" x="${f(x - 4)}" y="${f(y - 4)}" width="8" height="8" ` +
          `data-rate="${data.rate.rate}" data-pw="${data.rate.pw}"/>` +
          `<text class="label" x="${f(x + (right ? -6 : 6))}" y="${c.top + 14}" ` +
          `text-anchor="${right ? 'end' : 'start'}">PW(${escapeHtml(rateText)}%) = ` +
          `${escapeHtml(data.rate.pwText)}</text>`;
    }
    // Each IRR on the zero line, labelled on two rows below it (above it when the line runs
    // near the bottom) so that close ones stay apart.
    const zero = py(0);
    const below = zero < bottom - 40;
    data.irrs.forEach((r, k) => {
      const x = px(r.rate);
      const dy = (below ? 1 : -1) * (k % 2 === 0 ? 18 : 32);
      svg += `<circle class="irr-mark ${r.kind}" cx="${f(x)}" cy="${f(zero)}" r="5" ` +
          `data-rate="${escapeHtml(r.text)}"><title>IRR ${escapeHtml(r.text)}%</title></circle>` +
          `<text class="label" x="${f(x)}" y="${f(zero + dy + (below ? 0 : 8))}" ` +
          `text-anchor="middle">IRR ${escapeHtml(decimalText(r.rate, 2))}%` +
          `${r.kind === 'beyond' ? ' (no PW there)' : ''}</text>`;
    });
    return svg + '</svg>';
  }

  // The chart's width, read when its box changes size and not on every redraw: reading it right
  // after the shown work has changed would lay the page out in the middle of the change.
  let chartRoom = 0;
  new ResizeObserver((entries) => {
    // Layout has just run: reading the box here costs nothing.
    const width = entries[entries.length - 1].target.clientWidth;
    if (width === chartRoom) return;
    chartRoom = width;
    if (!byId('toolFlows').hidden) flowsChanged();
  }).observe(byId('flowsChart'));

  function flowsChanged() {
    const list = byId('flowsList').value;
    const rate = byId('flowsRate').value;
    const r = runTool(core._factors_tool_flows,
                      [list, rate, byId('flowsExternal').value, decimalSeparator]);
    const out = byId('flowsOut');
    out.classList.toggle('failed', r.status !== kOk);
    out.textContent = r.status === kOk ? r.out : r.error;
    const chart = byId('flowsChart');
    if (r.status !== kOk) {
      chart.innerHTML = '<p class="note">No chart: the list or a rate cannot be read.</p>';
      return;
    }
    const irrs = reportedRates(r.out);
    const chosen = rate === '' ? [] : [Number(rate.replace(decimalSeparator, '.'))];
    const range = chartRange([...irrs.map((x) => x.rate), ...chosen].filter(Number.isFinite));
    const c = runTool(core._factors_tool_flows_curve,
                      [list, rate, decimalSeparator, range[0], range[1], kChartSamples,
                       kChartSteps]);
    chart.innerHTML = c.status === kOk ?
        chartSvg(curveData(c.out, {irrs, samples: [], rate: null, range}), rate) :
        `<p class="note">No chart: ${escapeHtml(c.error)}</p>`;
  }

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

  for (const id of ['flowsList', 'flowsRate', 'flowsExternal']) {
    byId(id).addEventListener('input', flowsChanged);
  }

  selectTab(tabs[0]);
  showTables();
  showSolve();
})();
