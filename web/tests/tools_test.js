// The tools beside the window in a real headless Chromium: each tool's output against the native
// factors-cli's for a table of cases, errors included; the CSV download byte for byte; the
// printed tables; the keys; a phone's width; and axe-core on every tool.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {launchBrowser, servePage} = require('./browser.js');

// The native factors-cli of the default build under the C locale: status and the bytes of its two
// streams.
function nativeRun(args) {
  const cli = process.env.FACTORS_NATIVE_CLI;
  if (!cli || !fs.existsSync(cli)) throw new Error(`no native factors-cli at ${cli}`);
  return childProcess.spawnSync(cli, args, {env: {LC_ALL: 'C'}, maxBuffer: 1 << 30});
}

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await servePage(process.env.FACTORS_PAGE);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh load of the page; a script error fails the test.
async function openPage(t, viewport = {width: 1400, height: 900}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(server.url);
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, []);
  });
  return page;
}

// A whole new text in a field at once, as a paste brings it.
async function setField(page, id, text) {
  await page.$eval(`#${id}`, (e, value) => {
    e.value = value;
    e.dispatchEvent(new Event('input', {bubbles: true}));
  }, text);
}

async function chooseTool(page, tabId) {
  await page.click(`#${tabId}`);
}

// factors-cli's answer as the page would show it: the output, or the line it writes to standard
// error without its line end.
function cliShown(args) {
  const r = nativeRun(args);
  if (r.status === 0) return {ok: true, text: r.stdout.toString('utf8')};
  return {ok: false, status: r.status, text: r.stderr.toString('utf8').replace(/\n$/, '')};
}

// The CSV of the table form, which quotes only fields with a comma, a quote or a line end.
function csvRows(text) {
  return text.replace(/\n$/, '').split('\n').map((line) => {
    const cells = [];
    for (const m of line.matchAll(/("(?:[^"]|"")*"|[^,]*)(,|$)/g)) {
      cells.push(m[1].startsWith('"') ? m[1].slice(1, -1).replace(/""/g, '"') : m[1]);
      if (m[2] === '') break;
    }
    return cells;
  });
}

// The tables the page shows, as rows of cells under their column headings, with a failed row's
// message in the first value column as the CSV has it.
// Long tables come in a batch of rows per frame; the tool is busy until the last.
const shownTables = async (page) => {
  await page.waitForSelector('#tableOut[aria-busy="false"]');
  return tableCells(page);
};
const tableCells = (page) => page.evaluate(() => Array.from(
    document.querySelectorAll('#tableOut .rate-table'), (section) => {
      const heads = Array.from(section.querySelectorAll('thead tr:last-child th'),
                               (th) => th.textContent);
      const rows = Array.from(section.querySelectorAll('tbody tr'), (tr) => {
        const cells = Array.from(tr.children, (c) => c.textContent);
        return cells.length === 2 ? [...cells, '', '', '', '', '', '', '', ''] : cells;
      });
      return {title: section.querySelector('h3').textContent, rows: [heads, ...rows]};
    }));

const tableErrorText = (page) => page.$eval('#tableError', (e) => e.textContent);

// Rates, from, to; each table is what factors-cli --table --csv prints for its rate.
const kTableCases = [
  ['10', '1', '30'],
  ['7.5', '-3', '3'],          // N = 0 fails, the negative ones have results
  ['', '1', '5'],              // the empty rate is 1 %
  ['.', '1', '3'],
  ['500', '1', '200'],         // the F/P store overflows on the way
  ['-99.5', '1', '12'],
  ['0.2', '32760', '32767'],
  ['5 10 12.5', '1', '10'],    // a table per rate
  ['3', '-32768', '-32766'],
];

test('every table equals factors-cli --table --csv, cell for cell, under its rate', async (t) => {
  const page = await openPage(t);
  for (const [rates, from, to] of kTableCases) {
    // No table on the way to the range: a failing rate makes none.
    await setField(page, 'tableRates', 'x');
    await setField(page, 'tableFrom', from);
    await setField(page, 'tableTo', to);
    await setField(page, 'tableRates', rates);
    const tables = await shownTables(page);
    const rateList = rates === '' ? [''] : rates.split(' ');
    assert.equal(tables.length, rateList.length, `${rates} ${from}..${to}`);
    rateList.forEach((rate, k) => {
      const cli = cliShown(['--table', '--rate', rate, '--periods', `${from}..${to}`, '--csv']);
      assert.ok(cli.ok);
      assert.deepEqual(tables[k].rows, csvRows(cli.text), `${rate} ${from}..${to}`);
    });
    assert.equal(await tableErrorText(page), '');
  }
});

test('a table shows its rate as the rate field reads it', async (t) => {
  const page = await openPage(t);
  await setField(page, 'tableRates', '10.50 . 7');
  const titles = (await shownTables(page)).map((x) => x.title);
  assert.deepEqual(titles, ['i = 10.5%', 'i = 1%', 'i = 7%']);
});

// A rate that cannot be read fails its table with factors-cli's message; the others stay.
test('a rate that cannot be read shows factors-cli\'s message in place of its table', async (t) => {
  const page = await openPage(t);
  for (const rate of ['abc', '1e400', '10%', '1,5']) {
    await setField(page, 'tableRates', `${rate} 10`);
    const cli = cliShown(['--table', '--rate', rate, '--periods', '1..30', '--csv']);
    assert.equal(cli.ok, false, rate);
    assert.equal(await tableErrorText(page), cli.text, rate);
    assert.deepEqual((await shownTables(page)).map((x) => x.title), ['i = 10%']);
  }
});

// The command line refuses these ranges; the page does too, and shows no table.
test('a range of N that factors-cli refuses shows no table and says why', async (t) => {
  const page = await openPage(t);
  for (const [from, to] of [['x', '5'], ['5', '1'], ['1', '32768'], ['', '3'], [' 1', '3'],
                            ['1.0', '3'], ['+1', '3']]) {
    await setField(page, 'tableFrom', from);
    await setField(page, 'tableTo', to);
    const cli = nativeRun(['--table', '--rate', '10', '--periods', `${from}..${to}`]);
    assert.equal(cli.status, 2, `${from}..${to}`);
    assert.deepEqual(await shownTables(page), []);
    assert.match(await tableErrorText(page), /^From N /);
  }
});

// Each table's CSV download against the bytes factors-cli writes.
test('the CSV download is factors-cli --table --csv byte for byte', async (t) => {
  const page = await openPage(t);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'factors-download-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await setField(page, 'tableFrom', '-2');
  await setField(page, 'tableTo', '1000');
  await setField(page, 'tableRates', '7.5 500');
  const buttons = await page.$$('#tableOut button.download');
  assert.equal(buttons.length, 2);
  for (const [k, rate] of ['7.5', '500'].entries()) {
    await buttons[k].click();
    const file = path.join(dir, `interest-table-${rate}-percent.csv`);
    for (let wait = 0; !fs.existsSync(file) && wait < 100; ++wait) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const cli = nativeRun(['--table', '--rate', rate, '--periods', '-2..1000', '--csv']);
    assert.ok(fs.readFileSync(file).equals(cli.stdout), rate);
  }
});

// Chromium's own PDF of the page with the table tool shown: the tables alone, every page headed
// by its rate and the column headings, each rate from a new page.
test('the printed tables give every page its rate and headings, a rate per page', async (t) => {
  const page = await openPage(t);
  await setField(page, 'tableFrom', '1');
  await setField(page, 'tableTo', '400');
  await setField(page, 'tableRates', '5 10');
  // Printing at once, with most rows still to come on the screen.
  assert.equal(await page.$eval('#tableOut', (e) => e.getAttribute('aria-busy')), 'true');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'factors-print-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const pdf = path.join(dir, 'tables.pdf');
  await page.pdf({path: pdf, format: 'A4', printBackground: true});
  const text = childProcess.execFileSync('pdftotext', ['-layout', pdf, '-'], {encoding: 'utf8'});
  const pages = text.split('\f').filter((p) => p.trim() !== '');
  assert.ok(pages.length >= 8, `${pages.length} pages`);
  const firstRows = [];
  const lastRows = [];
  for (const p of pages) {
    const lines = p.split('\n').filter((l) => l.trim() !== '');
    const rate = lines[0].trim().match(/^Interest table, i = (\d+)%$/);
    assert.ok(rate, lines[0]);
    assert.match(lines[1], /Single payment\s+Uniform series\s+Arithmetic gradient/);
    assert.match(lines[2], /^\s*N\s+F\/P\s+P\/F\s+A\/P\s+P\/A\s+A\/F\s+F\/A\s+P\/G\s+A\/G\s+F\/G\s*$/);
    firstRows.push([rate[1], Number(lines[3].trim().split(/\s+/)[0])]);
    lastRows.push(Number(lines[lines.length - 1].trim().split(/\s+/)[0]));
    // Nothing of the window or of the tool's fields on paper.
    assert.doesNotMatch(p, /To use the tool|Download CSV|From N|F6/);
  }
  // Rate 5 from N = 1 on its first page and onwards on the next; then rate 10 from N = 1 again.
  assert.deepEqual(firstRows[0], ['5', 1]);
  const start10 = firstRows.findIndex(([rate]) => rate === '10');
  assert.ok(start10 > 1);
  assert.deepEqual(firstRows[start10], ['10', 1]);
  for (let k = 1; k < firstRows.length; ++k) {
    if (k !== start10) assert.equal(firstRows[k][1], lastRows[k - 1] + 1);
  }
  assert.equal(lastRows[start10 - 1], 400);
  assert.equal(lastRows[lastRows.length - 1], 400);
});

// Factor, value, the given N or rate, and which one it is.
const kSolveCases = [
  ['P/A', '6', 'periods', '10'],
  ['F/P', '2', 'rate', '10'],
  ['P/F', '2', 'rate', '10'],          // never reached
  ['F/P', 'abc', 'rate', '10'],        // the value's parse
  ['F/P', '2', 'rate', 'x'],           // the rate's parse
  ['A/P', '0.05', 'periods', '10'],    // a negative rate
  ['P/F', '0.5', 'periods', '0'],      // fails at every rate
  ['F/P', '1', 'periods', '5'],        // only at a rate of 0
  ['A/G', '100', 'rate', '10'],        // the computation fails on the way
  ['F/G', '1e30', 'rate', '1'],
  ['P/G', '3', 'periods', '2'],
  ['A/F', '0.2', 'periods', '5'],
  ['F/A', '', 'periods', ''],          // the empty texts, as the window reads them
  ['P/A', '6', 'periods', '65546'],    // N is cut to 16 bits
  ['A/P', '1e-3', 'rate', '-99.9'],
];

async function solveShown(page, [factor, value, given, text]) {
  await page.select('#solveFactor', String(['F/P', 'P/F', 'A/P', 'P/A', 'A/F', 'F/A', 'P/G', 'A/G',
                                            'F/G'].indexOf(factor)));
  await page.click(given === 'periods' ? '#solveForRate' : '#solveForPeriods');
  await setField(page, given === 'periods' ? 'solveN' : 'solveRate', text);
  await setField(page, 'solveValue', value);
  return page.$eval('#solveOut', (e) => ({text: e.textContent, failed: e.classList.contains('failed')}));
}

test('every answer of the solver equals factors-cli --solve, its messages included', async (t) => {
  const page = await openPage(t);
  await chooseTool(page, 'tabSolve');
  for (const c of kSolveCases) {
    const [factor, value, given, text] = c;
    const cli = cliShown(['--solve', factor, value, given === 'periods' ? '--periods' : '--rate',
                          text]);
    const shown = await solveShown(page, c);
    assert.deepEqual(shown, {text: cli.text, failed: !cli.ok}, c.join(' '));
  }
});

test('the field the solver does not read is disabled', async (t) => {
  const page = await openPage(t);
  await chooseTool(page, 'tabSolve');
  const disabled = () => page.evaluate(() => ['solveN', 'solveRate'].map(
      (id) => document.getElementById(id).disabled));
  assert.deepEqual(await disabled(), [true, false]);
  await page.click('#solveForRate');
  assert.deepEqual(await disabled(), [false, true]);
});

const focusedId = (page) => page.evaluate(() => document.activeElement.id);

test('F6 moves between the window and the tools, the arrows between the tools', async (t) => {
  const page = await openPage(t);
  assert.equal(await focusedId(page), 'Edit1');
  await page.keyboard.press('F6');
  assert.equal(await focusedId(page), 'tabTable');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedId(page), 'tabSolve');
  assert.equal(await page.$eval('#toolSolve', (e) => e.hidden), false);
  assert.equal(await page.$eval('#toolTable', (e) => e.hidden), true);
  // Into the tool: the factor, then the value, typed over.
  await page.keyboard.press('Tab');
  assert.equal(await focusedId(page), 'solveFactor');
  await page.keyboard.press('ArrowDown');  // P/F
  await page.keyboard.press('Tab');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.type('0.5');
  assert.equal(await page.$eval('#solveOut', (e) => e.textContent),
               cliShown(['--solve', 'P/F', '0.5', '--rate', '10']).text);
  await page.keyboard.press('End');
  await page.keyboard.press('F6');
  assert.equal(await focusedId(page), 'Edit1');
  await page.keyboard.press('F6');
  assert.equal(await focusedId(page), 'tabSolve');
  await page.keyboard.press('End');
  assert.equal(await focusedId(page), 'tabFlows');
  await page.keyboard.press('Home');
  assert.equal(await focusedId(page), 'tabTable');
  // Back into the window the ordinary way: Shift+Tab from the first tab reaches its last field.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focusedId(page), 'Edit11');
});

test('the window keeps its own Tab round while the tools are there', async (t) => {
  const page = await openPage(t);
  for (let k = 0; k < 11; ++k) await page.keyboard.press('Tab');
  assert.equal(await focusedId(page), 'Edit1');
});

// What lies outside a 360-pixel view, of everything in the tools but the table's own scroll
// area.
const outsideView = (page) => page.evaluate(() => {
  const out = [];
  for (const e of document.querySelectorAll('#tools *')) {
    if (e.closest('.scroll') && !e.classList.contains('scroll')) continue;
    const r = e.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    if (r.left < 0 || r.right > document.documentElement.clientWidth + 0.5) {
      out.push(`${e.tagName}#${e.id}.${e.className} ${r.left}..${r.right}`);
    }
  }
  return out;
});

test('every tool fits a 360-pixel phone screen; a wide table scrolls in its own box', async (t) => {
  const page = await openPage(t, {width: 360, height: 740, isMobile: true, hasTouch: true});
  for (const tab of ['tabTable', 'tabSolve', 'tabFlows']) {
    await page.tap(`#${tab}`);
    assert.equal(await page.$eval(`#${tab}`, (e) => e.getAttribute('aria-selected')), 'true');
    assert.deepEqual(await outsideView(page), [], tab);
  }
  await page.tap('#tabTable');
  const box = await page.$eval('#tableOut .scroll', (e) => [e.scrollWidth, e.clientWidth]);
  assert.ok(box[0] > box[1], 'the table is wider than its box and scrolls');
});

async function axeViolations(page) {
  await page.addScriptTag({content: require('axe-core').source});
  return page.evaluate(async () => {
    const r = await axe.run('#tools');
    return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

test('axe-core finds nothing on any tool, answers and errors shown', async (t) => {
  const page = await openPage(t);
  await setField(page, 'tableRates', '10 abc');
  assert.deepEqual(await axeViolations(page), []);
  await chooseTool(page, 'tabSolve');
  assert.deepEqual(await axeViolations(page), []);
  await setField(page, 'solveValue', 'abc');
  assert.deepEqual(await axeViolations(page), []);
  await chooseTool(page, 'tabFlows');
  assert.deepEqual(await axeViolations(page), []);
});

// --- Cash flows ---------------------------------------------------------------------------------

// factors-cli --flows on the list as a file, with --rate and --err where their fields hold text.
function cliFlows(t, list, rate, external) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'factors-flows-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const file = path.join(dir, 'list.txt');
  fs.writeFileSync(file, list);
  const args = ['--flows', file];
  if (rate !== '') args.push('--rate', rate);
  if (external !== '') args.push('--err', external);
  return cliShown(args);
}

async function setFlows(page, list, rate, external) {
  await setField(page, 'flowsList', list);
  await setField(page, 'flowsRate', rate);
  await setField(page, 'flowsExternal', external);
}

const flowsShown = (page) => page.$eval('#flowsOut', (e) => ({text: e.textContent,
                                                               failed: e.classList.contains('failed')}));

// List, rate, external rate.
const kFlowCases = [
  ['-10000\n3000*5\n2000\n', '10', ''],
  ['-10000\n3000*5\n2000\n', '10', '8'],
  ['-100\n230\n-132\n', '15', '8'],                 // two IRRs
  ['-100\n230\n-132\n', '', ''],                    // no rate: the IRRs and the payback
  ['# a comment\n\n  -500 \n100*7\n', '6.5', ''],
  ['-1000\n0*3\n1500\n', '4', '4'],
  ['-100\n50*3\n', '', ''],
  ['1000\n200*4\n', '10', ''],                      // no sign change
  ['-100\n100\n', '0', ''],                         // a zero rate is 1 %
  ['-100\n', '10', ''],                             // N = 0: no FW or AW
  ['-100\nabc\n', '10', ''],                        // a bad entry names its line
  ['-100\n5*0\n', '10', ''],
  ['', '10', ''],                                   // an empty list
  ['# nothing\n', '10', ''],
  ['-100\n120\n', 'x', ''],                         // a bad rate
  ['-100\n120\n', '10', '1e400'],
  ['100\n120\n', '10', '5'],                        // no negative amount for the ERR
  ['-1e30\n1e30*2\n', '10', ''],
];

test('the cash-flow tool prints what factors-cli --flows prints, its errors included', async (t) => {
  const page = await openPage(t);
  await chooseTool(page, 'tabFlows');
  for (const [list, rate, external] of kFlowCases) {
    await setFlows(page, list, rate, external);
    const cli = cliFlows(t, list, rate, external);
    assert.deepEqual(await flowsShown(page), {text: cli.text, failed: !cli.ok},
                     JSON.stringify([list, rate, external]));
  }
});

// The rates of return as factors-cli --flows lists them: "  RATE%  (...)" under "IRR:".
function cliRates(text) {
  const lines = text.split('\n');
  const at = lines.findIndex((l) => l.startsWith('IRR:'));
  const rates = [];
  for (let k = at + 1; k > 0 && k < lines.length && lines[k].startsWith('  '); ++k) {
    rates.push(lines[k].trim().split('%')[0]);
  }
  return rates;
}

// The chart's marks read back from the SVG: each IRR's rate from its place on the rate axis, and
// where the zero line and the chosen rate's mark are.
const chartMarks = (page) => page.evaluate(() => {
  const svg = document.querySelector('#flowsChart svg');
  if (svg === null) return null;
  const [x0, x1, left, right] = ['x0', 'x1', 'left', 'right'].map((k) => Number(svg.dataset[k]));
  const rateAt = (x) => x0 + (x - left) / (right - left) * (x1 - x0);
  const zero = Number(svg.querySelector('.zero').getAttribute('y1'));
  const mark = svg.querySelector('.rate-mark');
  return {
    irrs: Array.from(svg.querySelectorAll('.irr-mark'), (c) => ({
      text: c.dataset.rate, at: rateAt(Number(c.getAttribute('cx'))),
      onZero: Math.abs(Number(c.getAttribute('cy')) - zero) < 0.01,
    })),
    pixelRate: (x1 - x0) / (right - left),
    range: [x0, x1],
    rate: mark === null ? null :
        rateAt(Number(mark.getAttribute('x')) + Number(mark.getAttribute('width')) / 2),
    label: Array.from(svg.querySelectorAll('.label'), (l) => l.textContent),
    curve: svg.querySelector('.curve').getAttribute('d'),
    axes: Array.from(svg.querySelectorAll('.axis'), (l) => l.textContent),
  };
});

test('the chart marks every IRR that factors-cli reports at its rate on the zero line',
     async (t) => {
  const page = await openPage(t);
  await chooseTool(page, 'tabFlows');
  for (const [list, rate] of [['-10000\n3000*5\n2000\n', '10'], ['-100\n230\n-132\n', '15'],
                              ['-100\n230\n-132\n', '25'], ['-1000\n3600\n-4310\n1716\n', '5'],
                              ['-100\n50*3\n', ''], ['1000\n200*4\n', '10']]) {
    await setFlows(page, list, rate, '');
    const marks = await chartMarks(page);
    const reported = cliRates(cliFlows(t, list, rate, '').text);
    assert.deepEqual(marks.irrs.map((m) => m.text), reported, list);
    for (const m of marks.irrs) {
      assert.ok(Math.abs(m.at - Number(m.text)) <= marks.pixelRate / 2, `${m.text} at ${m.at}`);
      assert.ok(m.onZero, m.text);
      assert.ok(m.at > marks.range[0] && m.at < marks.range[1]);
    }
    assert.deepEqual(marks.axes, ['Rate, i%', 'PW']);
    if (rate !== '') {
      assert.ok(Math.abs(marks.rate - Number(rate)) <= marks.pixelRate / 2);
      // The chosen rate's PW as the shown work's result line has it.
      const pw = cliFlows(t, list, rate, '').text.split('\n')[2].replace(/^\s*= /, '');
      assert.ok(marks.label.includes(`PW(${rate}%) = ${pw}`), marks.label.join(' | '));
    } else {
      assert.equal(marks.rate, null);
    }
  }
});

test('the chart is drawn again on every change of the list or the rate', async (t) => {
  const page = await openPage(t);
  await chooseTool(page, 'tabFlows');
  await setFlows(page, '-10000\n3000*5\n2000\n', '10', '');
  const one = await chartMarks(page);
  assert.equal(one.irrs.length, 1);
  // A typed change of the list: two IRRs now.
  await page.focus('#flowsList');
  await page.$eval('#flowsList', (e) => e.setSelectionRange(0, e.value.length));
  await page.keyboard.type('-100\n230\n-132');
  const two = await chartMarks(page);
  assert.deepEqual(two.irrs.map((m) => m.text), cliRates(cliFlows(t, '-100\n230\n-132', '10', '').text));
  assert.equal(two.irrs.length, 2);
  assert.notEqual(two.curve, one.curve);
  // A new rate moves its mark and leaves the IRRs.
  await page.focus('#flowsRate');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('18');
  const moved = await chartMarks(page);
  assert.ok(Math.abs(moved.rate - 18) <= moved.pixelRate / 2);
  assert.deepEqual(moved.irrs.map((m) => m.text), two.irrs.map((m) => m.text));
  // A list that cannot be read leaves no chart of the old one.
  await setField(page, 'flowsList', '-100\nabc');
  assert.equal(await chartMarks(page), null);
});

// --- The module's unpacking ---------------------------------------------------------------------

// inflate.js against zlib on stored, fixed-code and dynamic-code blocks and long repeats.
test('the page\'s DEFLATE decoder gives back what zlib packed, in every block type', () => {
  const vm = require('node:vm');
  const zlib = require('node:zlib');
  const source = fs.readFileSync(path.join(__dirname, '..', 'inflate.js'), 'utf8');
  const {inflateRaw, inflateBase64} =
      vm.runInNewContext(`${source}\n({inflateRaw, inflateBase64})`, {atob, Uint8Array, Uint16Array,
                                                                      Uint32Array, Error, Math});
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const inputs = [
    Buffer.alloc(0),
    Buffer.from('abc'),
    Buffer.from('factors '.repeat(5000)),                                  // long repeats
    Buffer.from(Array.from({length: 70000}, () => Math.floor(random() * 256))),  // noise
    Buffer.from(Array.from({length: 50000}, (_, k) => (k * k) % 61 + (random() < 0.1 ? 100 : 0))),
    fs.readFileSync(process.env.FACTORS_PAGE),
  ];
  for (const input of inputs) {
    for (const level of [0, 1, 6, 9]) {
      const packed = zlib.deflateRawSync(input, {level});
      const what = `${input.length} bytes at level ${level}`;
      assert.ok(Buffer.from(inflateRaw(packed, input.length)).equals(input), what);
      assert.ok(Buffer.from(inflateRaw(packed)).equals(input), `${what}, no size given`);
      assert.ok(Buffer.from(inflateBase64(packed.toString('base64'), input.length)).equals(input));
    }
  }
  // Data cut short is refused, not read as if it ended there.
  for (const input of [inputs[3], inputs[5]]) {
    const packed = zlib.deflateRawSync(input);
    assert.throws(() => inflateRaw(packed.subarray(0, packed.length >> 1)), /inflate: /);
  }
});
