// The page in a real headless Chromium: layout from the form description, focus, typing, the
// nine values and tooltips against the native factors-cli, Tab order, the error box, copying,
// the locale's decimal separator, long results, accessibility, a phone's view, a huge paste and
// the compressed page of scripts/web.sh serve.
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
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

// A phone's screen: 360 CSS pixels wide, touch, one device pixel to a CSS pixel so that the
// painted pixels can be read as on the desktop.
const kPhone = {width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 1};

// A fresh load of the page; a script error fails the test.
async function openPage(t, {locale, viewport} = {}) {
  const page = await browser.newPage();
  if (viewport !== undefined) await page.setViewport(viewport);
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
  // A result too long for its field keeps its whole part before this separator.
  await setInput(page, 'Edit1', '32767');
  await setInput(page, 'Edit2', '0,001');
  assert.equal(await page.$eval('#Edit6', (e) => e.value), '27939,80000');
  assert.match(await page.$eval('#Edit6-shown', (e) => e.textContent), /^27939(,\d+)?\u2026$/u);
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

// --- Long results ---------------------------------------------------------------------------

// The longest texts of each kind, and one that fits, with inputs that give them.
const kLongTexts = [
  {n: '875', rate: '10', field: 'Edit3', text: '1.65424E36'},
  {n: '127', rate: '-299.999995', field: 'Edit3', text: '-1.70141E38'},
  {n: '32767', rate: '0.001', field: 'Edit6', text: '27939.80000'},
  {n: '1', rate: '-12345800', field: 'Edit3', text: '-123457.00000'},
  {n: '875', rate: '10', field: 'Edit6', text: '10.00000'},
  {n: '1', rate: '-200', field: 'Edit3', text: '-1.00000'},
  {n: '10', rate: '10', field: 'Edit3', text: '2.59374'},
];

// The columns, from the left of a rectangle of the page, that hold dark (text) pixels, as they
// are painted: {first, last}, or null when there are none.
async function inkColumns(page, rect) {
  const clip = {x: Math.round(rect.x), y: Math.round(rect.y), width: Math.round(rect.width),
                height: Math.round(rect.height)};
  const png = await page.screenshot({clip, encoding: 'base64'});
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let first = null;
    let last = null;
    for (let x = 0; x < canvas.width; ++x) {
      for (let y = 0; y < canvas.height; ++y) {
        const at = 4 * (y * canvas.width + x);
        if (pixels[at] + pixels[at + 1] + pixels[at + 2] < 3 * 160) {
          if (first === null) first = x;
          last = x;
          break;
        }
      }
    }
    return first === null ? null : {first, last};
  }, png);
}

// What a field shows, as a user sees it: the text drawn (its own or the shortened form over it),
// where it is drawn, and the same text drawn on its own, unclipped, in the same face and size.
async function fieldOnView(page, id) {
  const drawn = await page.evaluate((fieldId) => {
    const field = document.getElementById(fieldId);
    const shown = document.getElementById(fieldId + '-shown');
    const over = shown !== null && getComputedStyle(shown).display !== 'none';
    const source = over ? shown : field;
    const style = getComputedStyle(source);
    const r = field.getBoundingClientRect();
    // The field's inside, less the inset line of its sunken border.
    const inside = {x: r.left + field.clientLeft + 1, y: r.top + field.clientTop + 1,
                    width: field.clientWidth - 2, height: field.clientHeight - 2};
    return {text: over ? shown.textContent : field.value, value: field.value,
            ownTextColor: getComputedStyle(field).color, over, scrollLeft: field.scrollLeft,
            font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`,
            paddingLeft: parseFloat(style.paddingLeft) - 1, inside};
  }, id);
  const fieldInk = await inkColumns(page, drawn.inside);
  // The reference: the drawn text alone on white, left of the view's top.
  const refRect = await page.evaluate((text, font) => {
    const ref = document.createElement('span');
    ref.id = 'inkReference';
    ref.textContent = text;
    ref.style.cssText = 'position:fixed;left:4px;top:4px;z-index:10;padding:2px 8px;' +
        'background:#fff;color:#000;white-space:pre;line-height:normal';
    ref.style.font = font;
    document.body.appendChild(ref);
    const r = ref.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  }, drawn.text, drawn.font);
  const refInk = await inkColumns(page, refRect);
  await page.evaluate(() => document.getElementById('inkReference').remove());
  return {...drawn, fieldInk, refInk};
}

// A result as a user must be able to read it: the whole text, or its leading characters (at least
// the whole part before the separator) with an ellipsis for what is hidden and a scientific
// text's exponent; all of it painted, from its first character, nothing cut at the right edge.
function assertReadable(onView, text, what) {
  assert.equal(onView.value, text, `${what}: the field's own text`);
  const e = text.lastIndexOf('E');
  const exponent = e > 0 ? text.slice(e) : '';
  if (onView.text !== text) {
    const m = onView.text.match(/^(.*)\u2026(.*)$/u);
    assert.ok(m, `${what}: "${onView.text}" is the whole text or marks what it hides`);
    assert.equal(m[2], exponent, `${what}: the exponent of "${text}" on view`);
    assert.ok(text.startsWith(m[1]), `${what}: "${onView.text}" begins as "${text}"`);
    const whole = text.slice(0, e > 0 ? e : text.length).split('.')[0];
    assert.ok(m[1].startsWith(whole), `${what}: "${onView.text}" keeps the whole part ${whole}`);
    assert.equal(onView.ownTextColor, 'rgba(0, 0, 0, 0)', `${what}: only the shortened form drawn`);
  }
  assert.equal(onView.scrollLeft, 0, `${what}: scrolled to its first character`);
  assert.ok(onView.fieldInk !== null && onView.refInk !== null, `${what}: text on view`);
  const width = (ink) => ink.last - ink.first;
  assert.ok(Math.abs(width(onView.fieldInk) - width(onView.refInk)) <= 1,
            `${what}: "${onView.text}" painted ${width(onView.fieldInk) + 1} pixels wide, ` +
            `whole ${width(onView.refInk) + 1}`);
  assert.ok(onView.fieldInk.last < onView.inside.width - 1, `${what}: clear of the right edge`);
  assert.ok(onView.fieldInk.first <= onView.paddingLeft + 2, `${what}: starts at the left`);
}

for (const [layout, viewport] of [['the window', undefined], ['a phone', kPhone]]) {
  test(`in ${layout}'s layout, a long result is whole or shortened so that it reads right, ` +
       'after a recalculation and after the focus has passed', async (t) => {
    const page = await openPage(t, {viewport});
    for (const c of kLongTexts) {
      const what = `N ${c.n}, i% ${c.rate}, ${c.field} ${c.text}`;
      const k = kResults.indexOf(c.field);
      assert.equal(nativeAnswer(c.n, c.rate).texts[k], c.text, `${what}: factors-cli`);
      // Both inputs at once: one of them alone would overflow with the other case's.
      await page.evaluate((n, rate) => {
        document.getElementById('Edit1').value = n;
        document.getElementById('Edit2').value = rate;
        document.getElementById('Edit2').dispatchEvent(new Event('input', {bubbles: true}));
      }, c.n, c.rate);
      assert.equal(await errorBox(page), null, what);
      assertReadable(await fieldOnView(page, c.field), c.text, `${what}, recalculated`);

      // Tab onto the field: its own text, selected whole, and Ctrl+C copies all of it.
      await page.focus(`#${kResults[k - 1] ?? 'Edit2'}`);
      await page.keyboard.press('Tab');
      const focused = await page.$eval(`#${c.field}`, (e) => ({
        active: document.activeElement === e, color: getComputedStyle(e).color,
        start: e.selectionStart, end: e.selectionEnd}));
      assert.deepEqual(focused, {active: true, color: 'rgb(0, 0, 0)', start: 0,
                                 end: c.text.length}, what);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyC');
      await page.keyboard.up('Control');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), c.text, what);
      const node = await page.$(`#${c.field}`);
      assert.equal((await page.accessibility.snapshot({root: node})).value, c.text, what);

      await page.keyboard.press('Tab');
      assertReadable(await fieldOnView(page, c.field), c.text, `${what}, after the focus`);
    }
  });
}

// --- Accessibility and a phone --------------------------------------------------------------

async function axeViolations(page) {
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  const result = await page.evaluate(() => axe.run(document));
  return result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}, ` +
                                      v.nodes.map((n) => n.target.join(' ')).join(', '));
}

for (const [layout, viewport] of [['the window', undefined], ['a phone', kPhone]]) {
  test(`axe-core finds nothing in ${layout}'s layout, with the error box closed and open`,
       async (t) => {
    const page = await openPage(t, {viewport});
    assert.deepEqual(await axeViolations(page), []);
    await setInput(page, 'Edit1', '1x');
    assert.notEqual(await errorBox(page), null);
    assert.deepEqual(await axeViolations(page), []);
  });
}

test('the page says what it is: a level-one heading and a description', async (t) => {
  const page = await openPage(t);
  assert.deepEqual(await page.evaluate(() => ({
    headings: Array.from(document.querySelectorAll('h1'), (h) => h.textContent),
    description: document.querySelector('meta[name="description"]')?.content.length > 40,
  })), {headings: ['End-of-Period Compound Interest Factors'], description: true});
});

test('on a phone every control is in view at a size to read, the fields in the same order',
     async (t) => {
  const page = await openPage(t, {viewport: kPhone});
  const laidOut = await page.evaluate(() => ({
    scrollWidth: document.documentElement.scrollWidth,
    fields: Array.from(document.querySelectorAll('#client input'), (e) => {
      const r = e.getBoundingClientRect();
      return {id: e.id, left: r.left, right: r.right, top: r.top, height: r.height,
              fontSize: parseFloat(getComputedStyle(e).fontSize), inputMode: e.inputMode};
    }),
    labels: Array.from(document.querySelectorAll('#client .label'), (e) => {
      const r = e.getBoundingClientRect();
      return {id: e.id, right: r.right, clipped: e.scrollHeight > e.clientHeight + 1,
              fontSize: parseFloat(getComputedStyle(e).fontSize)};
    }),
  }));
  assert.ok(laidOut.scrollWidth <= kPhone.width, `nothing beyond the width: ${laidOut.scrollWidth}`);
  for (const c of [...laidOut.fields, ...laidOut.labels]) {
    assert.ok(c.right <= kPhone.width, `${c.id} within the width`);
    assert.ok(c.fontSize >= 16, `${c.id} at ${c.fontSize} px`);
    assert.ok(!c.clipped, `${c.id} shows all its text`);
  }
  // Reading order, left to right and row by row, is the tab order; a field is big enough to tap.
  const order = ['Edit1', 'Edit2', ...kResults];
  assert.deepEqual(laidOut.fields.map((f) => f.id), order);
  laidOut.fields.forEach((f, k) => {
    assert.ok(f.height >= 32, `${f.id} ${f.height} px high`);
    if (k === 0) return;
    const before = laidOut.fields[k - 1];
    assert.ok(f.top > before.top + 1 || (Math.abs(f.top - before.top) <= 1 && f.left > before.right),
              `${f.id} after ${before.id}`);
  });
  assert.deepEqual(laidOut.fields.slice(0, 3).map((f) => f.inputMode), ['numeric', 'decimal', '']);

  // The phone's keyboard types into N and the results follow.
  await page.tap('#Edit1');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('12');
  assert.deepEqual(await values(page), nativeAnswer('12', '10').texts);
});

test('on a phone a tap on a result shows its tooltip, and the next tap takes it away',
     async (t) => {
  const page = await openPage(t, {viewport: kPhone});
  await page.keyboard.type('5');
  const expected = nativeAnswer('5', '10');
  const tapOn = async (id) => {
    const r = await rectOf(page, id);
    await page.touchscreen.tap(r.left + r.width / 2, r.top + r.height / 2);
  };
  const pause = () => new Promise((resolve) => setTimeout(resolve, 1200));

  await tapOn('Edit5');
  await page.waitForSelector('#hint:not([hidden])');
  const field = await rectOf(page, 'Edit5');
  const hint = await hintOnView(page);
  assert.equal(hint.text, expected.hints[2]);
  assert.equal(hint.top, field.bottom);
  // The next tap, on the same field, another one or a label: gone, and it stays away.
  for (const next of ['Edit5', 'Edit9', 'Label20']) {
    await tapOn(next);
    assert.equal(await hintOnView(page), null, `after a tap on ${next}`);
    await pause();
    assert.equal(await hintOnView(page), null, `a while after the tap on ${next}`);
    await tapOn('Edit5');
    await page.waitForSelector('#hint:not([hidden])');
  }
  // A tap on the error-free window's N field hides it too, and a label shows nothing.
  await tapOn('Edit1');
  assert.equal(await hintOnView(page), null);
  await tapOn('Label20');
  await pause();
  assert.equal(await hintOnView(page), null);
});

// --- A huge paste ---------------------------------------------------------------------------

test('a paste of 10 MB is cut at the field\'s limit, and the next key is handled at once',
     async (t) => {
  const page = await openPage(t);
  const limit = await page.$eval('#Edit2', (e) => e.maxLength);
  assert.ok(limit >= 255 && limit <= 32767, `the limit ${limit}`);
  assert.equal(await page.$eval('#Edit1', (e) => e.maxLength), limit);
  const huge = '7.5' + ' '.repeat(10e6 - 3);
  await page.evaluate((text) => navigator.clipboard.writeText(text), huge);
  await page.keyboard.press('Tab');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
  assert.equal(await page.$eval('#Edit2', (e) => e.value.length), limit);
  assert.deepEqual(await hints(page), nativeAnswer('10', huge.slice(0, limit)).hints);

  // Keys after it: each one edits the field and recalculates. The bound is generous, for a shared
  // machine: before the limit, one key took more than a minute.
  const started = Date.now();
  await page.keyboard.press('Backspace');
  assert.equal(await page.$eval('#Edit2', (e) => e.value.length), limit - 1);
  await page.keyboard.press('Home');
  await page.keyboard.type('1');
  assert.equal(await page.$eval('#Edit2', (e) => e.value.length), limit);
  assert.deepEqual(await values(page), nativeAnswer('10', '17.5').texts);
  assert.ok(Date.now() - started < 10000, `the keys took ${Date.now() - started} ms`);
  assert.equal(await errorBox(page), null);
});

// --- scripts/web.sh serve -------------------------------------------------------------------

// The server of scripts/web.sh on a free port, ended with the test.
async function startServe(t) {
  const script = path.resolve(__dirname, '../../scripts/web.sh');
  const server = childProcess.spawn('bash', [script, 'serve'], {
    env: {...process.env, PORT: '0'},
    stdio: ['ignore', 'pipe', 'inherit'], detached: true});
  t.after(() => {
    if (server.exitCode === null && server.signalCode === null) process.kill(-server.pid);
  });
  // Its output stays open and read to the end: a server whose output pipe closes dies on its
  // next line.
  return new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/factors\.html \(/);
      if (m) resolve(m[0].slice(0, -2));
    });
    server.on('exit', () => reject(new Error(`scripts/web.sh serve ended: ${out}`)));
  });
}

function get(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, {headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({headers: response.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

test('scripts/web.sh serve sends the page gzip-compressed to a browser that accepts it',
     async (t) => {
  const url = await startServe(t);
  const file = fs.readFileSync(process.env.FACTORS_PAGE);
  const cases = [
    {accept: 'gzip, deflate, br', gzip: true},
    {accept: 'br;q=1.0, gzip;q=0.5', gzip: true},
    {accept: 'identity', gzip: false},
    {accept: 'gzip;q=0', gzip: false},
    {accept: undefined, gzip: false},
  ];
  for (const c of cases) {
    const r = await get(url, c.accept === undefined ? {} : {'Accept-Encoding': c.accept});
    assert.equal(r.headers['content-encoding'], c.gzip ? 'gzip' : undefined, c.accept);
    assert.match(r.headers.vary ?? '', /Accept-Encoding/i, c.accept);
    assert.equal(Number(r.headers['content-length']), r.body.length, c.accept);
    assert.ok((c.gzip ? zlib.gunzipSync(r.body) : r.body).equals(file), c.accept);
    // About as small as gzip's best level makes it: the module inside is compressed already, so
    // the page as a whole does not halve.
    const best = zlib.gzipSync(file, {level: 9}).length;
    if (c.gzip) assert.ok(r.body.length <= best * 1.01, `${r.body.length}, gzip -9 ${best}`);
  }
  // And the browser, which asks for it, works with the page so sent.
  const page = await browser.newPage();
  t.after(() => page.close());
  const response = await page.goto(url);
  assert.equal(response.headers()['content-encoding'], 'gzip');
  await page.keyboard.type('12');
  assert.deepEqual(await values(page), nativeAnswer('12', '10').texts);
});
