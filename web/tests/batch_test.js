// The WebAssembly core through the batch entry: byte for byte what the native factors-cli --batch
// writes, on the project's batch test and on a sweep of many (N, rate) lines.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const os = require('node:os');
const {nativeAnswer, nativeBatch} = require('./native.js');

const batchPath = process.env.FACTORS_BATCH;
const cliPath = process.env.FACTORS_NATIVE_CLI;

function runBatch(input, {env = {LC_ALL: 'C'}, args = [], stdio = 'pipe'} = {}) {
  return childProcess.spawnSync(process.execPath, [batchPath, ...args],
                                {input, env, stdio, maxBuffer: 1 << 30});
}

// The native factors-cli --batch in the same environment and with the same streams.
function runNative(input, {env = {LC_ALL: 'C'}, args = [], stdio = 'pipe'} = {}) {
  return childProcess.spawnSync(cliPath, ['--batch', ...args],
                                {input, env, stdio, maxBuffer: 1 << 30});
}

// A directory of the test's own, removed when the test ends.
function scratchDir(t, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `factors-batch-${name}-`));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  return dir;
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

test('the C locale, named or by default, gives the point', () => {
  for (const env of [{LC_ALL: 'C'}, {LANG: 'POSIX'}, {}]) {
    assert.equal(runBatch('12\t7.5\n', {env}).stdout.toString(),
                 `ok\t${nativeAnswer('12', '7.5').texts.join('\t')}\n`, JSON.stringify(env));
  }
});

test('no input gives no output; an argument gives the usage', () => {
  const empty = runBatch('');
  assert.deepEqual([empty.status, empty.stdout.toString(), empty.stderr.toString()], [0, '', '']);
  for (const args of [['--batch'], ['--line-buffered', '--line-buffered'], ['-']]) {
    const usage = runBatch('10\t10\n', {args});
    assert.equal(usage.status, 2);
    assert.equal(usage.stdout.toString(), '');
    assert.match(usage.stderr.toString(),
                 /^usage: node factors-batch\.js \[--line-buffered\] < LINES\n/);
  }
});

// Lines that read a rate with each decimal separator that the locales below can give.
const separatorLines = Buffer.from('10\t7.5\n10\t7,5\n10\t7\u066b5\n10\t7\u00b75\n12\t7\n', 'utf8');

// The locale sources whose decimal point the two runtimes' locale data disagree on, and two that
// they agree on; each with its separator in the C library (glibc's locale sources).
const localeSources = [
  ['fr_CH', '.'], ['ar_EG', '.'], ['ar_SA', '.'], ['fa_IR', '.'], ['ckb_IQ', '.'],
  ['ps_AF', '\u066b'], ['de_DE', ','], ['en_US', '.'],
];

// The entry reads the decimal separator as factors-cli does, from the C library's locale that
// the environment names: compiled from Debian's locale sources into a directory of the test's
// own (installed), and with that directory empty (not installed), under each variable, and with
// the variables' order and the names that glibc takes in other forms.
// Runs localedef for each argument list, four at a time: each takes seconds.
async function localedefAll(argLists) {
  const queue = argLists.slice();
  const worker = async () => {
    for (let args; (args = queue.shift()) !== undefined;) {
      await new Promise((resolve) => {
        childProcess.spawn('localedef', args, {stdio: 'ignore'}).on('close', resolve)
            .on('error', resolve);
      });
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
}

test('the decimal separator of each locale, installed and not, as factors-cli reads it',
     async (t) => {
  const installed = scratchDir(t, 'locales');
  const missing = scratchDir(t, 'no-locales');
  // A locale of LC_NUMERIC alone, which opens for the numbers though it has no other category.
  const pointSource = path.join(installed, 'point.src');
  fs.writeFileSync(pointSource, 'LC_NUMERIC\ndecimal_point "<U00B7>"\nthousands_sep ""\n' +
                                'grouping -1\nEND LC_NUMERIC\n');
  await localedefAll([
    ...localeSources.map(([source]) => ['-i', source, '-f', 'UTF-8',
                                        path.join(installed, `${source}.UTF-8`)]),
    ['-c', '-i', pointSource, '-f', 'UTF-8', path.join(installed, 'point.UTF-8')],
  ]);
  const compiled = new Set(localeSources.map(([source]) => source).filter(
      (source) => fs.existsSync(path.join(installed, `${source}.UTF-8`, 'LC_NUMERIC'))));
  for (const [source] of localeSources) {
    if (!compiled.has(source)) t.diagnostic(`cannot compile the locale ${source}`);
  }
  if (compiled.size === 0) {
    t.skip('localedef or the locale sources are missing');
    return;
  }

  const cases = [];  // [name, environment, the separator, or null when the machine decides]
  // Each locale under one of the three variables, in turn.
  const variables = ['LC_ALL', 'LC_NUMERIC', 'LANG'];
  localeSources.forEach(([source, separator], k) => {
    if (!compiled.has(source)) return;
    const name = `${source}.UTF-8`;
    const [set, unset] = [variables[k % 3], variables[(k + 1) % 3]];
    cases.push([`${name} in ${set}`, {LOCPATH: installed, [set]: name}, separator]);
    cases.push([`${name} in ${unset}, not installed`, {LOCPATH: missing, [unset]: name}, '.']);
    // The machine's own locales, installed or not: the two must still agree.
    cases.push([`${name} of the system`, {LANG: name}, null]);
  });
  if (compiled.has('de_DE')) {
    cases.push(
        ['LC_ALL before LC_NUMERIC', {LOCPATH: installed, LC_ALL: 'C', LC_NUMERIC: 'de_DE.UTF-8'},
         '.'],
        ['LC_NUMERIC before LANG', {LOCPATH: installed, LC_NUMERIC: 'de_DE.UTF-8', LANG: 'C'}, ','],
        ['an empty LC_ALL counts as none', {LOCPATH: installed, LC_ALL: '', LANG: 'de_DE.UTF-8'},
         ','],
        ['the codeset in its normal form', {LOCPATH: installed, LANG: 'de_DE.utf8'}, null],
        ['no codeset', {LOCPATH: installed, LANG: 'de_DE'}, null],
        ['a modifier', {LOCPATH: installed, LANG: 'de_DE.UTF-8@euro'}, null]);
  }
  cases.push(['LC_NUMERIC alone defined', {LOCPATH: installed, LC_ALL: 'point.UTF-8'}, '\u00b7'],
             ['a name that no locale has', {LOCPATH: installed, LANG: 'xx_YY.UTF-8'}, '.'],
             ['a path for a name', {LOCPATH: installed, LANG: '/nowhere/de_DE.UTF-8'}, '.'],
             ['C', {LOCPATH: installed, LANG: 'C'}, '.'], ['POSIX', {LANG: 'POSIX'}, '.'],
             ['C.UTF-8', {LANG: 'C.UTF-8'}, '.'], ['nothing set', {}, '.']);

  const okAt = (separator) => `ok\t${nativeAnswer('10', '7.5').texts[0].replace('.', separator)}\t`;
  for (const [name, env, separator] of cases) {
    const node = runBatch(separatorLines, {env});
    const native = runNative(separatorLines, {env});
    assert.equal(native.status, 0, `${name}: ${native.stderr}`);
    assert.equal(node.status, 0, `${name}: ${node.stderr}`);
    assert.equal(node.stdout.toString(), native.stdout.toString(), name);
    if (separator !== null) {
      const lines = node.stdout.toString().split('\n');
      assert.equal(lines.filter((line) => line.startsWith('ok')).length, 2, name);  // and "12\t7"
      assert.ok(lines.some((line) => line.startsWith(okAt(separator))), `${name}: ${lines[0]}`);
    }
  }
});

// Each way that a standard stream can fail, through a shell that sets it up for both programs:
// the same status and the same message after the program's name.
test('a closed, full or unreadable stream fails as it does for factors-cli', () => {
  const cases = [
    ['a closed output', '>&-', 1, 'cannot write the output\n'],
    ['a full output', '>/dev/full', 1, 'cannot write the output\n'],
    ['a closed input', '<&-', 1, 'cannot read the input: Bad file descriptor\n'],
    ['a directory for input', '</', 1, 'cannot read the input: Is a directory\n'],
    ['the output discarded', '>/dev/null', 0, ''],
    ['no input', '</dev/null', 0, ''],
  ];
  const quote = (text) => `'${text.replace(/'/g, `'\\''`)}'`;
  for (const [name, redirection, status, message] of cases) {
    const run = (command, program) => {
      const r = childProcess.spawnSync('/bin/sh', ['-c', `exec ${command} ${redirection}`],
                                       {input: '10\t10\n0\t10\n', env: {LC_ALL: 'C'}});
      assert.equal(r.status, status, `${program}, ${name}: ${r.stderr}`);
      assert.equal(r.stderr.toString(), message && `${program}: ${message}`, `${program}, ${name}`);
    };
    run(`${quote(cliPath)} --batch`, 'factors-cli');
    run(`${quote(process.execPath)} ${quote(batchPath)}`, 'factors-batch');
  }
});

// The write calls that a run makes, read from the process's own counter as it exits.
function writeCalls(t, input, args) {
  const dir = scratchDir(t, 'io');
  const hook = path.join(dir, 'count_writes.js');
  const count = path.join(dir, 'writes');
  fs.writeFileSync(hook, `process.on('exit', () => require('fs').writeFileSync(${
                             JSON.stringify(count)}, require('fs').readFileSync('/proc/self/io',
                             'latin1').match(/^syscw: (\\d+)$/m)[1]));\n`);
  const r = childProcess.spawnSync(process.execPath, ['--require', hook, batchPath, ...args],
                                   {input, env: {LC_ALL: 'C'}, maxBuffer: 1 << 30});
  assert.equal(r.status, 0, r.stderr.toString());
  return {writes: Number(fs.readFileSync(count, 'latin1')), stdout: r.stdout};
}

test('the output is written in blocks, and line by line only when asked to', (t) => {
  if (!fs.existsSync('/proc/self/io')) {
    t.skip('no write counter in /proc');
    return;
  }
  const lines = 20000;
  const input = Buffer.from('10\t10\n'.repeat(lines));
  const buffered = writeCalls(t, input, []);
  assert.ok(buffered.writes < lines / 100, `${buffered.writes} write calls for ${lines} lines`);
  assert.ok(buffered.stdout.equals(runNative(input).stdout));
  const lineBuffered = writeCalls(t, input, ['--line-buffered']);
  assert.ok(lineBuffered.writes >= lines, `${lineBuffered.writes} write calls for ${lines} lines`);
  assert.ok(lineBuffered.stdout.equals(buffered.stdout));
});

// A co-process writes one line and waits for its answer before the next: with --line-buffered
// each answer arrives while the input is still open.
test('--line-buffered answers each line before the next is written', async () => {
  const child = childProcess.spawn(process.execPath, [batchPath, '--line-buffered'],
                                   {env: {LC_ALL: 'C'}});
  let received = '';
  const answer = () => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no answer; so far ${received}`)), 20000);
    const look = () => {
      const end = received.indexOf('\n');
      if (end < 0) return;
      clearTimeout(timer);
      child.stdout.off('data', onData);
      const line = received.slice(0, end + 1);
      received = received.slice(end + 1);
      resolve(line);
    };
    const onData = (chunk) => {
      received += chunk.toString();
      look();
    };
    child.stdout.on('data', onData);
    look();
  });
  try {
    for (const [line, expected] of [['10\t10\n', 0], ['0\t10\n', 1], ['10\t10\n', 0]]) {
      child.stdin.write(line);
      const got = await answer();
      assert.equal(got.split('\t')[0], expected === 0 ? 'ok' : 'error', got);
    }
  } finally {
    child.stdin.end();
  }
  const status = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(status, 0);
});

// Through a pseudo-terminal (script(1)): the messages quote the input with its control and
// invisible characters escaped, as factors-cli writes them there.
test('on a terminal the quoted input is escaped as factors-cli escapes it', (t) => {
  const dir = scratchDir(t, 'terminal');
  const input = path.join(dir, 'in');
  fs.writeFileSync(input, Buffer.from('\ufeff10\t10\n1\x1b]0;x\x07\t10\n\ufeff1\u200b0\t10\n' +
                                      '10\t\u202e01\n', 'utf8'));
  const onTerminal = (command) => {
    const env = {LC_ALL: 'C', PATH: process.env.PATH || '/usr/bin:/bin'};
    const r = childProcess.spawnSync('script', ['-qec', `${command} < '${input}'`, '/dev/null'],
                                     {env});
    assert.equal(r.status, 0, r.stderr.toString());
    return r.stdout.toString('latin1').replace(/\r\n/g, '\n');
  };
  if (childProcess.spawnSync('script', ['--version']).error) {
    t.skip('no script(1)');
    return;
  }
  const native = onTerminal(`'${cliPath}' --batch`);
  const node = onTerminal(`'${process.execPath}' '${batchPath}'`);
  assert.equal(node, native);
  assert.ok(native.includes("'1\\033]0;x\\a' is not a valid integer value\n"), native);
  assert.ok(native.includes("'\\u{FEFF}1\\u{200B}0' is not a valid integer value\n"), native);
  assert.ok(native.includes("'\\u{202E}01' is not a valid floating point value\n"), native);
  // The byte-order mark at the start is skipped.
  assert.ok(native.startsWith('ok\t2.59374'), native);
});

// Inputs that the sweep does not hold: the two programs give the same bytes.
test('a byte-order mark, CR line ends and long lines as factors-cli reads them', () => {
  const inputs = [
    '\ufeff10\t10\n0\t10\n', '\ufeff', '\ufeff\n', '\ufeff10\t10\r\n\ufeff10\t10\r\n',
    '\xef\xbb10\t10\n', `10\t10${' '.repeat(100000)}\n5\t${'9'.repeat(300)}\n`,
  ];
  for (const text of inputs) {
    const input = Buffer.from(text, text.startsWith('\xef\xbb') ? 'latin1' : 'utf8');
    const node = runBatch(input);
    assert.equal(node.status, 0, node.stderr.toString());
    assert.ok(node.stdout.equals(runNative(input).stdout), JSON.stringify(text.slice(0, 40)));
  }
  assert.equal(runBatch(Buffer.from('\ufeff10\t10\n')).stdout.toString().slice(0, 10),
               'ok\t2.59374');
});
