// Pictures of the tools beside the window, in headless Chromium, into the directory given:
//   tools-table.png     the table tool: 10 %, N = 1 to 30
//   tools-solve.png     the solver: the rate at which P/A over 10 periods is 6
//   tools-flows.png     the cash-flow tool on a series with two IRRs (-100, 230, -132 at 15 %, the
//                       external rate at 8 %), its chart and its shown work
//   tools-phone.png     the cash-flow tool on a 360-pixel phone screen
//   tools-print-1.png, tools-print-2.png
//                       the first two pages of the printed tables (5 % and 10 %, N = 1 to 60):
//                       Chromium's PDF, turned into pictures by pdftoppm
//
//   node web/tools_screenshot.js factors.html DIR
//
// Prints what each picture should show, to be read against factors-cli.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {launchBrowser} = require('./tests/browser.js');

async function setFields(page, values) {
  await page.evaluate((v) => {
    for (const [id, text] of Object.entries(v)) {
      const e = document.getElementById(id);
      e.value = text;
      e.dispatchEvent(new Event('input', {bubbles: true}));
    }
  }, values);
  await page.waitForSelector('#tableOut[aria-busy="false"]');
}

// The tools' part of the page, cut out of a picture of the whole.
async function shootTools(page, file) {
  const tools = await page.$('#tools');
  await tools.screenshot({path: file});
  console.log(`screenshots: ${file}`);
}

async function main() {
  const [pagePath, dir] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.mkdirSync(dir, {recursive: true});
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1400, height: 900});
    await page.goto('file://' + pagePath);

    await setFields(page, {tableRates: '10', tableFrom: '1', tableTo: '30'});
    await shootTools(page, path.join(dir, 'tools-table.png'));

    await page.click('#tabSolve');
    await page.select('#solveFactor', '3');
    await page.click('#solveForRate');
    await setFields(page, {solveValue: '6', solveN: '10'});
    await shootTools(page, path.join(dir, 'tools-solve.png'));
    console.log(`  solve P/A = 6 at N = 10:\n${await page.$eval('#solveOut', (e) => e.textContent)}`);

    await page.click('#tabFlows');
    await setFields(page, {flowsList: '-100\n230\n-132', flowsRate: '15', flowsExternal: '8'});
    await shootTools(page, path.join(dir, 'tools-flows.png'));
    console.log(`  flows -100, 230, -132 at 15 %, ERR at 8 %:\n` +
                `${await page.$eval('#flowsOut', (e) => e.textContent)}`);

    const phone = await browser.newPage();
    await phone.setViewport({width: 360, height: 740, isMobile: true, hasTouch: true});
    await phone.goto('file://' + pagePath);
    await phone.tap('#tabFlows');
    await setFields(phone, {flowsList: '-100\n230\n-132', flowsRate: '15', flowsExternal: '8'});
    await shootTools(phone, path.join(dir, 'tools-phone.png'));

    // Rows come a batch per frame, and a page in the background draws no frames.
    await page.bringToFront();
    await page.click('#tabTable');
    await setFields(page, {tableRates: '5 10', tableFrom: '1', tableTo: '60'});
    const pdf = path.join(dir, 'tools-print.pdf');
    await page.pdf({path: pdf, format: 'A4', printBackground: true});
    childProcess.execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '2', pdf,
                                           path.join(dir, 'tools-print')]);
    // pdftoppm numbers its pictures with as many digits as the document has pages.
    for (const name of fs.readdirSync(dir)) {
      const m = name.match(/^tools-print-0*(\d+)\.png$/);
      if (m) fs.renameSync(path.join(dir, name), path.join(dir, `tools-print-${m[1]}.png`));
    }
    fs.rmSync(pdf);
    console.log(`screenshots: ${path.join(dir, 'tools-print-1.png')}, tools-print-2.png`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
