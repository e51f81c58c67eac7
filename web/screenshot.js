// The page in headless Chromium at N = 12, i = 7.5, as a PNG of its 606 x 534 client area, and
// optionally that picture beside the window's of the same input.
//
//   node web/screenshot.js factors.html page.png [window.png beside.png]
//
// Prints the nine values the page shows, so that they can be read against factors-cli 12 7.5.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {launchBrowser} = require('./tests/browser.js');

async function main() {
  const [pagePath, pagePng, windowPng, besidePng] = process.argv.slice(2).map((p) => path.resolve(p));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 606, height: 534});
    await page.goto('file://' + pagePath);
    await page.keyboard.type('12');
    await page.keyboard.press('Tab');
    await page.keyboard.type('7.5');
    await page.screenshot({path: pagePng, clip: {x: 0, y: 0, width: 606, height: 534}});
    const values = await page.evaluate(() => ['Edit3', 'Edit4', 'Edit5', 'Edit6', 'Edit7', 'Edit8',
                                              'Edit9', 'Edit10', 'Edit11']
                                                 .map((id) => document.getElementById(id).value));
    console.log(`screenshots: ${pagePng} (N = 12, i% = 7.5: ${values.join(' ')})`);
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
