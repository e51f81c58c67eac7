// The page's speed in headless Chromium: load to the first input accepted, and one recalculation
// at N = 10 and at N = 32767, through the page's own input handling.
//
//   NODE_PATH=build/web/web/tests/npm/node_modules node web/bench/page_bench.js build/web/web/factors.html
//
// Prints medians (and the slowest run) in milliseconds, and the keystroke at N = 32767 beside the
// goal of one frame, 16 ms.
'use strict';

const path = require('node:path');
const {runWithPage} = require('../tests/browser.js');

const kLoads = Number(process.env.LOADS || 15);
const kRuns = Number(process.env.RUNS || 101);
const kFrameMs = 16;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x) => x.toFixed(3).padStart(8);

async function loadToFirstInput(browser, url) {
  const wall = [];
  const interactive = [];
  for (let k = 0; k < kLoads; ++k) {
    const page = await browser.newPage();
    const start = process.hrtime.bigint();
    await page.goto(url, {waitUntil: 'domcontentloaded'});
    // The first key goes to N as soon as the page takes it; accepted once the results change.
    await page.keyboard.type('5');
    await page.waitForFunction(() => document.getElementById('Edit3').value !== ' 2.594');
    wall.push(Number(process.hrtime.bigint() - start) / 1e6);
    interactive.push(await page.evaluate(
        () => performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd));
    await page.close();
  }
  return {wall, interactive};
}

// One recalculation as an input event brings it: the core, then the nine fields and tooltips.
// Two rates alternate, so that every run writes new texts; both keep (1 + i)^N in range.
async function recalculation(page, nText, rates) {
  return page.evaluate((n, r, runs) => {
    const nField = document.getElementById('Edit1');
    const rateField = document.getElementById('Edit2');
    nField.value = n;
    const times = [];
    for (let k = 0; k < runs; ++k) {
      rateField.value = r[k % 2];
      const t0 = performance.now();
      rateField.dispatchEvent(new Event('input', {bubbles: true}));
      times.push(performance.now() - t0);
    }
    if (document.getElementById('errorBox').open) throw new Error(`an error at N = ${n}`);
    return times;
  }, nText, rates, kRuns);
}

// Real keys into N at 0.2 %: the 7 that makes 3276 into 32767, timed from the key's event to the
// results written and to the next frame after them, and the Backspace that takes it away again.
async function keystrokes(page, count) {
  await page.evaluate(() => {
    const nField = document.getElementById('Edit1');
    document.getElementById('Edit2').value = '0.2';
    nField.value = '3276';
    nField.focus();
    nField.setSelectionRange(4, 4);
    window.keyTimes = [];
    let keyAt = 0;
    nField.addEventListener('keydown', (e) => { keyAt = e.timeStamp; });
    // Registered after the page's own handler, so it runs once the results are written.
    nField.addEventListener('input', () => {
      const written = performance.now();
      if (nField.value !== '32767') return;
      requestAnimationFrame(() => window.keyTimes.push([written - keyAt, performance.now() - keyAt]));
    });
  });
  for (let k = 1; k <= count; ++k) {
    await page.keyboard.press('7');
    await page.waitForFunction((n) => window.keyTimes.length >= n, {}, k);
    await page.keyboard.press('Backspace');
  }
  if (await page.evaluate(() => document.getElementById('errorBox').open)) {
    throw new Error('an error while typing');
  }
  return page.evaluate(() => window.keyTimes);
}

runWithPage(path.resolve(process.argv[2] || 'build/web/web/factors.html'), async (browser, server) => {
  const load = await loadToFirstInput(browser, server.url);
  console.log(`load to first input accepted (${kLoads} loads, served from 127.0.0.1):`);
  console.log(`  navigation to key accepted, as the test sees it: median ${fmt(median(load.wall))} ms,` +
              ` slowest ${fmt(Math.max(...load.wall))} ms`);
  console.log(`  navigation to the page ready (DOMContentLoaded):  median ` +
              `${fmt(median(load.interactive))} ms`);

  const page = await browser.newPage();
  await page.goto(server.url);
  for (const [n, rates] of [['10', ['7.5', '10']], ['32767', ['0.2', '0.1']]]) {
    const times = await recalculation(page, n, rates);
    console.log(`one recalculation at N = ${n.padEnd(5)} (${kRuns} runs): median ${fmt(median(times))} ms,` +
                ` slowest ${fmt(Math.max(...times))} ms`);
  }
  const keys = await keystrokes(page, 25);
  const written = keys.map((k) => k[0]);
  const frame = keys.map((k) => k[1]);
  console.log(`keystroke at N = 32767 (${keys.length} keys): key to results written median ` +
              `${fmt(median(written))} ms, slowest ${fmt(Math.max(...written))} ms`);
  console.log(`                                  key to the next frame     median ` +
              `${fmt(median(frame))} ms, slowest ${fmt(Math.max(...frame))} ms`);
  console.log(`goal: a keystroke at N = 32767 within one frame (${kFrameMs} ms): ` +
              `key to results written is ${(median(written) / kFrameMs).toFixed(3)} of it`);
});
