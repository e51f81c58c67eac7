// The tests' browser: Debian's Chromium, headless, with a fresh profile, and the page served on
// 127.0.0.1 by a server of the test's own.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

// The browser found on PATH; the tests never download one.
function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = childProcess.spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
    if (found.status === 0 && found.stdout.trim() !== '') return found.stdout.trim();
  }
  throw new Error('no chromium on PATH: bash scripts/install-deps.sh --web installs it');
}

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'factors-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox cannot start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: {width: 800, height: 600},
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Serves the one file of the page at http://127.0.0.1:PORT/factors.html.
async function servePage(pagePath) {
  const body = fs.readFileSync(pagePath);
  const server = http.createServer((request, response) => {
    if (request.url === '/factors.html') {
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(body);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {url: `http://127.0.0.1:${port}/factors.html`, origin: `http://127.0.0.1:${port}`,
          close: () => new Promise((resolve) => server.close(resolve))};
}

// Runs `body(browser, server)` with the page served and a browser started, closes both whatever
// happens, and ends the process with status 1 on a failure: the frame of the benchmark scripts.
function runWithPage(pagePath, body) {
  (async () => {
    const server = await servePage(pagePath);
    const browser = await launchBrowser();
    try {
      await body(browser, server);
    } finally {
      await browser.close();
      await server.close();
    }
  })().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = {launchBrowser, servePage, runWithPage};
