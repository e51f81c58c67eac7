// The WebAssembly core through the batch entry: byte for byte what the native factors-cli --batch
// writes, on the project's batch test and on a sweep of many (N, rate) lines.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {nativeAnswer, nativeBatch} = require('./native.js');

function runBatch(input, {env = {LC_ALL: 'C'}, args = []} = {}) {
  return childProcess.spawnSync(process.execPath, [process.env.FACTORS_BATCH, ...args],
                                {input, env, maxBuffer: 1 << 30});
}

// Lines of N and rate texts: every pairing of the edge texts, then random ones from a fixed seed.
function sweepInput(randomLines) {
  const edgeN = ['', '0', '1', '-1', '2', '5', '10', '12', '30', '100', '360', '1000', '32767',
                 '-32768', '32768', '65535', '65536', '65537', '40000', '-40000', '+7', '007',
                 '1x', 'abc', ' 5', '5 ', '2147483647', '2147483648', '-2147483648'];
  const edgeRates = ['', '.', '0', '0.0', '1', '10', '7.5', '.5', '5.', '100', '1000', '-1',
                     '-50', '-99.9', '-100', '-200', '1e-40', '2.9e-37', '3e-37', '1e39', '1.7e38',
                     '1E2', '1e+2', '12.34567890123', '0.000001', '99.99999', 'x', '1,5', ' 7'];
  const lines = [];
  for (const n of edgeN) {
    for (const rate of edgeRates) lines.push(`${n}\t${rate}`);
  }
  // mulberry32: the same lines on every run.
  let seed = 0x5eed;
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const digits = (count) => Array.from({length: count}, () => Math.floor(random() * 10)).join('');
  for (let k = 0; k < randomLines; ++k) {
    // Most lines at the periods of real use, one in eight anywhere in the 16-bit range.
    const n = random() < 0.125 ? Math.floor(random() * 65536) - 32768 :
                                 Math.floor(random() * 400) - 20;
    let rate = (random() < 0.1 ? '-' : '') + digits(Math.floor(random() * 3)) +
        (random() < 0.8 ? '.' + digits(Math.floor(random() * 7)) : '');
    if (random() < 0.15) rate += 'e' + (random() < 0.5 ? '-' : '') + digits(1);
    lines.push(`${n}\t${rate}`);
  }
  return Buffer.from(lines.join('\n') + '\n', 'latin1');
}

test('the batch test of factors-cli, byte for byte', () => {
  const golden = process.env.FACTORS_GOLDEN_DIR;
  const input = fs.readFileSync(path.join(golden, 'batch.in'));
  const r = runBatch(input);
  assert.equal(r.status, 0, r.stderr.toString());
  assert.equal(r.stderr.toString(), '');
  assert.ok(r.stdout.equals(fs.readFileSync(path.join(golden, 'batch.out'))));
});

test('a sweep of N and rate lines gives what the native factors-cli gives', () => {
  const lines = Number(process.env.FACTORS_WEB_SWEEP_LINES || 20000);
  const input = sweepInput(lines);
  const expected = nativeBatch(input);
  const r = runBatch(input);
  assert.equal(r.status, 0, r.stderr.toString());
  const got = r.stdout.toString('latin1').split('\n');
  const want = expected.toString('latin1').split('\n');
  const inputLines = input.toString('latin1').split('\n');
  assert.ok(want.length > lines);
  for (let k = 0; k < want.length; ++k) {
    assert.equal(got[k], want[k], `line ${k + 1}: ${JSON.stringify(inputLines[k])}`);
  }
  assert.equal(got.length, want.length);
});

test("the separator of the environment's locale", () => {
  const r = runBatch('12\t7,5\n12\t7.5\n', {env: {LC_ALL: 'de_DE.UTF-8'}});
  assert.equal(r.status, 0, r.stderr.toString());
  const expected = nativeAnswer('12', '7.5').texts.map((v) => v.replace('.', ','));
  assert.equal(r.stdout.toString(),
               `ok\t${expected.join('\t')}\n` +
                   "error\tEConvertError\t'7.5' is not a valid floating point value\n");
  for (const env of [{LC_ALL: 'C'}, {LANG: 'POSIX'}, {}]) {
    assert.equal(runBatch('12\t7.5\n', {env}).stdout.toString(),
                 `ok\t${nativeAnswer('12', '7.5').texts.join('\t')}\n`, JSON.stringify(env));
  }
});

test('no input gives no output; an argument gives the usage', () => {
  const empty = runBatch('');
  assert.deepEqual([empty.status, empty.stdout.toString(), empty.stderr.toString()], [0, '', '']);
  const usage = runBatch('10\t10\n', {args: ['--batch']});
  assert.equal(usage.status, 2);
  assert.equal(usage.stdout.toString(), '');
  assert.match(usage.stderr.toString(), /^usage: node factors-batch\.js < LINES\n/);
});
