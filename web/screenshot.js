// The page in headless Chromium, as PNG files, with the values it shows printed so that they can
// be read against factors-cli:
//   page.png                 its 606 x 534 client area at N = 12, i% = 7.5
//   web-875-10.png           the same at N = 875, i% = 10: results too long for their fields
//   web-phone-875-10.png     the whole page on a phone's 360-pixel screen, the same input
//   beside.png               page.png beside the window's window.png, when both are given
//
//   node web/screenshot.js factors.html page.png [window.png beside.png]
//
// The two other pictures go beside page.png.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {launchBrowser} = require('./tests/browser.js');

const kResults = ['Edit3', 'Edit4', 'Edit5', 'Edit6', 'Edit7', 'Edit8', 'Edit9', 'Edit10',
                  'Edit11'];

// Types N and i% as a user does, the pointer away from the fields.
async function typeInputs(page, n, rate) {
  await page.keyboard.type(n);
  await page.keyboard.press('Tab');
  await page.keyboard.type(rate);
  await page.mouse.move(0, 0);
}

// Each result's own text, and beside it what the field shows when that is a shortened form.
const shownValues = (page) => page.evaluate((ids) => ids.map((id) => {
  const field = document.getElementById(id);
  const shown = document.getElementById(id + '-shown');
  const over = shown !== null && getComputedStyle(shown).display !== 'none';
  return over ? `${field.value} (shown ${shown.textContent})` : field.value;
}), kResults);

async function shot(browser, pagePath, png, {viewport, n, rate, fullPage}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto('file://' + pagePath);
  await typeInputs(page, n, rate);
  // The focus on N, so that every result field is on view without it.
  await page.focus('#Edit1');
  if (fullPage) {
    await page.screenshot({path: png, fullPage: true});
  } else {
    await page.screenshot({path: png, clip: {x: 0, y: 0, width: 606, height: 534}});
  }
  console.log(`screenshots: ${png} (N = ${n}, i% = ${rate}: ${(await shownValues(page)).join(', ')})`);
  await page.close();
}

async function main() {
  const [pagePath, pagePng, windowPng, besidePng] = process.argv.slice(2).map((p) => path.resolve(p));
  const dir = path.dirname(pagePng);
  const browser = await launchBrowser();
  try {
    const window = {width: 606, height: 534};
    const phone = {width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2};
    await shot(browser, pagePath, pagePng, {viewport: window, n: '12', rate: '7.5'});
    await shot(browser, pagePath, path.join(dir, 'web-875-10.png'),
               {viewport: window, n: '875', rate: '10'});
    await shot(browser, pagePath, path.join(dir, 'web-phone-875-10.png'),
               {viewport: phone, n: '875', rate: '10', fullPage: true});
    if (windowPng && besidePng) {
      const sheet = path.join(path.dirname(besidePng), '.beside.html');
      const figure = (file, caption) =>
          `<figure><img src="${encodeURI(path.basename(file))}"><figcaption>${caption}</figcaption></figure>`;
      fs.writeFileSync(sheet, '<!DOCTYPE html><meta charset="utf-8"><style>' +
          'body{margin:0;display:flex;gap:16px;padding:8px;background:#fff;font:14px sans-serif}' +
          'figure{margin:0}img{display:block;border:1px solid #000}</style>' +
          figure(windowPng, 'the window (factors), N = 12, i% = 7.5') +
          figure(pagePng, 'the page (factors.html in Chromium), N = 12, i% = 7.5'));
      const sheetPage = await browser.newPage();
      await sheetPage.setViewport({width: 8 + 608 + 16 + 608 + 8, height: 8 + 536 + 40});
      await sheetPage.goto('file://' + sheet);
      await sheetPage.screenshot({path: besidePng});
      fs.rmSync(sheet);
      console.log(`screenshots: ${besidePng}`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
