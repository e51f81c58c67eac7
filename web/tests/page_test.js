// The page in a real headless Chromium: layout from the form description, focus, typing, the
// nine values and tooltips against the native factors-cli, Tab order, the error box, copying,
// and the locale's decimal separator.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {launchBrowser, servePage} = require('./browser.js');
const {nativeAnswer} = require('./native.js');

const kResults = ['Edit3', 'Edit4', 'Edit5', 'Edit6', 'Edit7', 'Edit8', 'Edit9', 'Edit10', 'Edit11'];
const kDesignedTexts = [' 2.594', ' .3855', ' .1627', ' 6.145', '.0627', '15.937', ' 22.891',
                        '3.725', '59.374'];

// The controls of the form description as the window makes them, read here on their own.
function formControls() {
  const ui = fs.readFileSync(process.env.FACTORS_UI, 'utf8');
  const controls = [];
  const widget = /<widget class="vcl::(TLabel|TEdit)" name="(\w+)">([\s\S]*?)<\/widget>/g;
  for (const m of ui.matchAll(widget)) {
    const body = m[3];
    const rect = body.match(/<x>(\d+)<\/x><y>(\d+)<\/y><width>(\d+)<\/width><height>(\d+)<\/height>/);
    const string = (name) => {
      const s = body.match(new RegExp(`<property name="${name}"[^>]*><string>([\\s\\S]*?)</string>`));
      return s ? s[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
          .replace(/&amp;/g, '&') : '';
    };
    controls.push({
      kind: m[1], name: m[2], rect: rect.slice(1, 5).map(Number), caption: string('caption'),
      text: string('text'), accessibleName: string('accessibleName'),
    });
  }
  return controls;
}

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await servePage(process.env.FACTORS_PAGE);
  await browser.defaultBrowserContext().overridePermissions(
      server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh load of the page; a script error fails the test.
async function openPage(t, {locale} = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (locale !== undefined) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setLocaleOverride', {locale});
  }
  await page.goto(server.url);
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, []);
  });
  return page;
}

const fieldState = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return {id: e.id, value: e.value, start: e.selectionStart, end: e.selectionEnd};
});
const values = (page) => page.evaluate(
    (ids) => ids.map((id) => document.getElementById(id).value), kResults);
const hints = (page) => page.evaluate(
    (ids) => ids.map((id) => document.getElementById(id).dataset.hint ?? null), kResults);
const hintOnView = (page) => page.evaluate(() => {
  const h = document.getElementById('hint');
  if (h.hidden) return null;
  const r = h.getBoundingClientRect();
  const s = getComputedStyle(h);
  return {text: h.textContent, left: r.left, top: r.top, background: s.backgroundColor,
          border: `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`};
});
const rectOf = (page, id) => page.evaluate((i) => {
  const r = document.getElementById(i).getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height, bottom: r.bottom};
}, id);
const errorBox = (page) => page.evaluate(() => {
  const box = document.getElementById('errorBox');
  return box.open ? {caption: document.getElementById('errorCaption').textContent,
                     text: document.getElementById('errorText').textContent} : null;
});

// A whole new text in an input at once, as a paste brings it.
async function setInput(page, id, text) {
  await page.$eval(`#${id}`, (e, value) => {
    e.focus();
    e.value = value;
    e.dispatchEvent(new Event('input', {bubbles: true}));
  }, text);
}

async function pointAt(page, id) {
  const r = await rectOf(page, id);
  await page.mouse.move(r.left + r.width / 2, r.top + r.height / 2);
}

test('every control of the form description, at its place and size, with its texts', async (t) => {
  const page = await openPage(t);
  const controls = formControls();
  assert.equal(controls.length, 32);
  const shown = await page.evaluate((names) => names.map((name) => {
    const e = document.getElementById(name);
    const r = e.getBoundingClientRect();
    const client = document.getElementById('client').getBoundingClientRect();
    return {tag: e.tagName, rect: [r.left - client.left, r.top - client.top, r.width, r.height],
            caption: e.tagName === 'DIV' ? e.textContent : null,
            text: e.tagName === 'INPUT' ? e.value : null,
            readOnly: e.readOnly ?? null};
  }), controls.map((c) => c.name));
  // The window scales every place and size by one factor: the text height of its font here over
  // the designed 16. One such factor must give the whole layout.
  const designedFont = await page.evaluate(() => {
    const probe = document.createElement('span');
    probe.textContent = '0';
    probe.style.cssText = 'position:absolute;white-space:pre;font-size:13px';
    document.getElementById('client').appendChild(probe);
    probe.style.fontFamily = getComputedStyle(document.getElementById('client')).fontFamily;
    const h = Math.round(probe.getBoundingClientRect().height);
    probe.remove();
    return h;
  });
  const mulDiv = (a) => Math.floor((2 * a * designedFont + 16) / 32);
  controls.forEach((c, k) => {
    assert.deepEqual(shown[k].rect, c.rect.map(mulDiv), `${c.name} place and size`);
    if (c.kind === 'TLabel') {
      assert.equal(shown[k].tag, 'DIV', c.name);
      assert.equal(shown[k].caption, c.caption, `${c.name} caption`);
    } else {
      assert.equal(shown[k].tag, 'INPUT', c.name);
      assert.equal(shown[k].text, c.text, `${c.name} designed text`);
      assert.equal(shown[k].readOnly, c.name !== 'Edit1' && c.name !== 'Edit2', `${c.name}`);
    }
  });
  assert.deepEqual(await values(page), kDesignedTexts);
  assert.equal(await page.title(), 'End-of-Period Compound Interest Factors');
});

test('every field has the accessible name of the window', async (t) => {
  const page = await openPage(t);
  for (const c of formControls().filter((c) => c.kind === 'TEdit')) {
    const node = await page.$(`#${c.name}`);
    const snapshot = await page.accessibility.snapshot({root: node});
    assert.equal(snapshot.name, c.accessibleName, c.name);
  }
});

test('at load N has the focus with its text selected, and typing replaces it', async (t) => {
  const page = await openPage(t);
  assert.deepEqual(await fieldState(page), {id: 'Edit1', value: '10', start: 0, end: 2});
  await page.keyboard.type('5');
  assert.deepEqual(await fieldState(page), {id: 'Edit1', value: '5', start: 1, end: 1});
  const expected = nativeAnswer('5', '10');
  assert.deepEqual(await values(page), expected.texts);
  assert.deepEqual(await hints(page), expected.hints);
});

test('typing into N and i% recalculates on every character', async (t) => {
  const page = await openPage(t);
  // N = 1 after the first character, then 12; i% empty (1 %), then 7, 7. and 7.5.
  const steps = [['N', '1'], ['N', '2'], ['i', null], ['i', '7'], ['i', '.'], ['i', '5']];
  let n = '';
  let rate = '10';
  for (const [field, key] of steps) {
    if (field === 'i' && key === null) {
      await page.keyboard.press('Tab');
      await page.keyboard.press('Backspace');
      rate = '';
    } else if (field === 'N') {
      await page.keyboard.type(key);
      n += key;
    } else {
      await page.keyboard.type(key);
      rate += key;
    }
    const expected = nativeAnswer(n, rate);
    assert.deepEqual(await values(page), expected.texts, `N ${n}, i% ${rate}`);
    assert.deepEqual(await hints(page), expected.hints, `N ${n}, i% ${rate}`);
  }
  assert.deepEqual(await values(page), nativeAnswer('12', '7.5').texts);
});

test('a long result shows from its first character', async (t) => {
  const page = await openPage(t);
  const scroll = () => page.evaluate((ids) => ids.map((id) => {
    const e = document.getElementById(id);
    return {scrollLeft: e.scrollLeft, wide: e.scrollWidth > e.clientWidth};
  }), kResults);
  await page.keyboard.type('100');
  await page.keyboard.press('Tab');
  await page.keyboard.type('90');
  assert.deepEqual(await values(page), nativeAnswer('100', '90').texts);
  assert.ok((await scroll())[0].wide, 'F/P is wider than its field');
  // Scrolled to its end in the field, then a new result written after the focus has left.
  await page.keyboard.press('Tab');
  await page.keyboard.press('End');
  assert.ok((await scroll())[0].scrollLeft > 0);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  await page.keyboard.type('80');
  assert.deepEqual(await values(page), nativeAnswer('100', '80').texts);
  for (const s of await scroll()) assert.equal(s.scrollLeft, 0);
});

test('Tab and Shift+Tab go round the eleven fields in order, selecting all', async (t) => {
  const page = await openPage(t);
  const order = ['Edit1', 'Edit2', ...kResults];
  for (let k = 1; k <= order.length; ++k) {
    await page.keyboard.press('Tab');
    const s = await fieldState(page);
    assert.equal(s.id, order[k % order.length]);
    assert.deepEqual([s.start, s.end], [0, s.value.length], `${s.id} all selected`);
  }
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal((await fieldState(page)).id, 'Edit11');
});

test('a result field takes no typing and copies its text with Ctrl+C', async (t) => {
  const page = await openPage(t);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');  // P/F, " .3855" selected
  await page.keyboard.type('7');
  await page.keyboard.press('Backspace');
  assert.deepEqual(await values(page), kDesignedTexts);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), ' .3855');
});

test('an error shows the modal box and leaves the inputs and the results', async (t) => {
  const page = await openPage(t);
  await page.keyboard.type('1');
  const before = {values: await values(page), hints: await hints(page)};
  assert.deepEqual(before.values, nativeAnswer('1', '10').texts);
  await page.keyboard.type('x');
  assert.deepEqual(await errorBox(page),
                   {caption: 'factors', text: "'1x' is not a valid integer value."});
  assert.equal(nativeAnswer('1x', '10').message, "'1x' is not a valid integer value.");
  // Modal: a key goes to the box, not to the fields.
  await page.keyboard.type('9');
  assert.equal(await page.$eval('#Edit1', (e) => e.value), '1x');
  assert.deepEqual({values: await values(page), hints: await hints(page)}, before);
  await page.keyboard.press('Enter');
  assert.equal(await errorBox(page), null);
  // N has the focus again with its caret where it was, and the next change recalculates.
  assert.deepEqual(await fieldState(page), {id: 'Edit1', value: '1x', start: 2, end: 2});
  await page.keyboard.press('Backspace');
  assert.deepEqual(await values(page), before.values);
});

test('a period count of zero and an overflowing rate show their messages', async (t) => {
  const page = await openPage(t);
  const designed = await values(page);
  for (const [id, text, message] of [['Edit1', '0', 'Floating point division by zero.'],
                                     ['Edit1', '65536', 'Floating point division by zero.'],
                                     ['Edit2', '1e39', 'Floating point overflow.']]) {
    await setInput(page, 'Edit1', '10');
    await setInput(page, 'Edit2', '10');
    const shown = await values(page);
    await setInput(page, id, text);
    assert.deepEqual(await errorBox(page), {caption: 'factors', text: message}, text);
    assert.equal(nativeAnswer(id === 'Edit1' ? text : '10', id === 'Edit2' ? text : '10').message,
                 message);
    await page.keyboard.press('Enter');
    assert.equal(await errorBox(page), null);
    assert.deepEqual(await values(page), shown);
  }
  assert.notDeepEqual(designed, await values(page));
});

test('tooltips: 800 ms on a result field, just below it, and hidden on keys and away', async (t) => {
  const page = await openPage(t);
  // Designed state: F/P shows "F/P", P/F none.
  await pointAt(page, 'Edit4');
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.equal(await hintOnView(page), null);
  await pointAt(page, 'Edit3');
  await page.waitForSelector('#hint:not([hidden])');
  assert.equal((await hintOnView(page)).text, 'F/P');

  await page.mouse.move(5, 5);
  assert.equal(await hintOnView(page), null);
  await page.keyboard.type('5');
  const expected = nativeAnswer('5', '10');

  const moved = Date.now();
  await pointAt(page, 'Edit5');
  assert.equal(await hintOnView(page), null, 'not at once');
  await page.waitForSelector('#hint:not([hidden])');
  assert.ok(Date.now() - moved >= 790, `shown after ${Date.now() - moved} ms`);
  const field = await rectOf(page, 'Edit5');
  const hint = await hintOnView(page);
  assert.deepEqual(hint, {text: expected.hints[2], left: field.left, top: field.bottom,
                          background: 'rgb(255, 255, 128)', border: '1px solid rgb(0, 0, 0)'});

  // Straight onto the next field: its tooltip at once.
  await pointAt(page, 'Edit6');
  assert.equal((await hintOnView(page))?.text, expected.hints[3]);

  // A key hides it; it comes back after a new delay, with the new text.
  await page.keyboard.type('0');
  assert.equal(await hintOnView(page), null);
  await page.waitForSelector('#hint:not([hidden])');
  assert.equal((await hintOnView(page)).text, nativeAnswer('50', '10').hints[3]);

  // A button hides it; onto a label it goes away.
  await page.mouse.down();
  assert.equal(await hintOnView(page), null);
  await page.mouse.up();
  await page.waitForSelector('#hint:not([hidden])');
  await pointAt(page, 'Label20');
  assert.equal(await hintOnView(page), null);
  await new Promise((resolve) => setTimeout(resolve, 1200));
  assert.equal(await hintOnView(page), null);
});

test('a tooltip ends before the first "|"', async (t) => {
  const page = await openPage(t);
  await page.keyboard.press('Tab');
  // Only the first 63 characters of a rate text are parsed: what follows is in the tooltip alone.
  const rate = '10' + ' '.repeat(61) + '|behind the bar';
  await page.$eval('#Edit2', (e, text) => {
    e.value = text;
    e.dispatchEvent(new Event('input'));
  }, rate);
  const expected = nativeAnswer('10', rate);
  assert.deepEqual(await hints(page), expected.hints);
  await pointAt(page, 'Edit3');
  await page.waitForSelector('#hint:not([hidden])');
  assert.equal((await hintOnView(page)).text, expected.hints[0].split('|')[0]);
});

test('a long paste counts its first 255 characters, as a read of the field does', async (t) => {
  const page = await openPage(t);
  // Characters of two and four UTF-8 bytes, and of two UTF-16 units, around the 255th.
  const rate = '10' + ' '.repeat(61) + '\u00e9'.repeat(150) + '\u{1F600}'.repeat(100) + 'x'.repeat(5000);
  await setInput(page, 'Edit2', rate);
  const expected = nativeAnswer('10', rate);
  assert.deepEqual(await hints(page), expected.hints);
  assert.equal(Array.from(expected.hints[0]).length, 255);
});

test("the decimal separator is the locale's", async (t) => {
  const page = await openPage(t, {locale: 'de-DE'});
  await page.keyboard.type('12');
  await page.keyboard.press('Tab');
  await page.keyboard.type('7,5');
  const expected = nativeAnswer('12', '7.5');
  assert.deepEqual(await values(page), expected.texts.map((v) => v.replace('.', ',')));
  await setInput(page, 'Edit2', '7.5');
  assert.deepEqual(await errorBox(page),
                   {caption: 'factors', text: "'7.5' is not a valid floating point value."});
});

test('the page is one file: opened from disk it loads nothing else and works', async (t) => {
  const page = await browser.newPage();
  t.after(() => page.close());
  const url = 'file://' + process.env.FACTORS_PAGE;
  const others = [];
  page.on('request', (request) => {
    if (request.url() !== url && !request.url().startsWith('data:')) others.push(request.url());
  });
  await page.goto(url, {waitUntil: 'networkidle0'});
  await page.keyboard.type('12');
  assert.deepEqual(await values(page), nativeAnswer('12', '10').texts);
  assert.deepEqual(others, []);
});
