// The tools' speed in headless Chromium: a table of N = 1 to 1000 shown after a change of its
// rate, and a cash-flow change on a 100-period list redrawn (the shown work, the IRRs, the chart).
//
//   NODE_PATH=build/web/web/tests/npm/node_modules node web/bench/tools_bench.js build/web/web/factors.html
//
// A table shows its first 60 rows at once and puts the rest in a batch per frame; both times are
// printed. Each run is timed from the input event in two ways: to the end of its work with the page laid
// out again (the handler and a forced layout: what a frame must hold), and to the end of the next
// frame (the first task after its paint, which also waits for the frame's turn). Prints medians
// and the slowest run in milliseconds beside the goals: the table shown within 100 ms (to the
// frame), the cash flows redrawn within one 16 ms frame (the work and layout).
'use strict';

const path = require('node:path');
const {runWithPage} = require('../tests/browser.js');

const kRuns = Number(process.env.RUNS || 41);
const kTableGoalMs = 100;
const kFrameMs = 16;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x) => x.toFixed(1).padStart(7);

// A 100-period list: an investment, then 99 returns that vary, with `dips` negative years among
// them, so that the amounts change sign 1 + 2 dips times.
function hundredPeriods(dips) {
  const lines = ['-50000'];
  for (let t = 1; t <= 99; ++t) {
    const dip = dips > 0 && t % Math.floor(99 / (dips + 1)) === 0 && t < 99;
    lines.push(dip ? String(-(20000 + 37 * t)) : String(1000 + ((t * 7919) % 2500) + 0.25 * t));
  }
  return lines.join('\n');
}

// Changes the field to each of the texts in turn, `runs` times, and times each change to the end
// of the frame that shows it. `ready` says when the page has settled before the next run.
async function timeChanges(page, fieldId, texts, runs, ready) {
  const times = {work: [], frame: []};
  for (let k = 0; k < runs; ++k) {
    if (ready) await page.waitForFunction(ready);
    const [work, frame] = await page.evaluate((id, text) => new Promise((resolve) => {
      const field = document.getElementById(id);
      field.value = text;
      const t0 = performance.now();
      field.dispatchEvent(new Event('input', {bubbles: true}));
      void document.body.offsetHeight;
      const t1 = performance.now();
      requestAnimationFrame(() => setTimeout(() => resolve([t1 - t0, performance.now() - t0]), 0));
    }), fieldId, texts[k % texts.length]);
    times.work.push(work);
    times.frame.push(frame);
  }
  return times;
}

runWithPage(path.resolve(process.argv[2]), async (browser, server) => {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 900});
  await page.goto(server.url);

  await page.evaluate(() => {
    document.getElementById('tableFrom').value = '1';
    document.getElementById('tableTo').value = '1000';
  });
  const table = await timeChanges(page, 'tableRates', ['10', '10.5'], kRuns,
                                  () => document.getElementById('tableOut')
                                      .getAttribute('aria-busy') === 'false');
  // And to the whole table in the page, its rows coming a batch per frame after the first screen.
  const whole = [];
  for (let k = 0; k < kRuns; ++k) {
    whole.push(await page.evaluate((text) => new Promise((resolve) => {
      const field = document.getElementById('tableRates');
      const out = document.getElementById('tableOut');
      field.value = text;
      const t0 = performance.now();
      field.dispatchEvent(new Event('input', {bubbles: true}));
      const done = () => {
        if (out.getAttribute('aria-busy') === 'false') {
          resolve(performance.now() - t0);
        } else {
          requestAnimationFrame(done);
        }
      };
      requestAnimationFrame(done);
    }), ['7', '7.5'][k % 2]));
  }
  const rows = await page.$$eval('#tableOut tbody tr', (r) => r.length);

  await page.click('#tabFlows');
  const flows = [];
  for (const dips of [0, 1]) {
    // An amount of the list changed, and the rate.
    const lists = [hundredPeriods(dips), hundredPeriods(dips).replace(/^-50000/, '-50001')];
    const times = await timeChanges(page, 'flowsList', lists, kRuns);
    const irrs = await page.$$eval('#flowsChart .irr-mark', (m) => m.length);
    flows.push({dips, irrs, what: 'amount', times});
    flows.push({dips, irrs, what: 'rate', times: await timeChanges(page, 'flowsRate', ['10', '10.5'], kRuns)});
  }

  const row = (name, t, goal, goalOf) => {
    const met = median(t[goalOf]) <= goal ? 'met' : 'MISSED';
    console.log(`${name.padEnd(44)} ${fmt(median(t.work))} ${fmt(Math.max(...t.work))}` +
                ` ${fmt(median(t.frame))} ${fmt(Math.max(...t.frame))}   ${String(goal).padStart(3)}` +
                ` (${goalOf}) ${met}`);
  };
  console.log(`tools: ${kRuns} runs each, in ms from the input event`);
  console.log(`${''.padEnd(44)}   work and layout    to the next frame   goal`);
  console.log(`${''.padEnd(44)}  median  slowest    median  slowest`);
  row('table N = 1..1000, a new rate: its first rows', table, kTableGoalMs, 'frame');
  console.log(`${`table N = 1..1000, all ${rows} rows in the page`.padEnd(44)}` +
              `${''.padEnd(18)} ${fmt(median(whole))} ${fmt(Math.max(...whole))}`);
  for (const f of flows) {
    row(`cash flows, 100 periods, ${f.irrs} IRR${f.irrs === 1 ? ', ' : 's,'} a new ${f.what}`,
        f.times, kFrameMs, 'work');
  }
});
