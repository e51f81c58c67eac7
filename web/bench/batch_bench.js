// The batch entry for Node against the native factors-cli --batch on the same lines: 200000
// lines of N from 1 to 30 at six everyday rates, from a file, into a pipe that this script reads.
//
//   node web/bench/batch_bench.js build/web/web/factors-batch.js build/default/cli/factors-cli
//
// Prints the best of RUNS runs of each (5 by default, taken in turns so that a busy machine
// weighs on both alike), the lines per second, and the ratio of the two times. LINES sets the
// number of lines.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const [batchPath, cliPath] = process.argv.slice(2);
if (!batchPath || !cliPath) {
  process.stderr.write('usage: node batch_bench.js FACTORS-BATCH.JS FACTORS-CLI\n');
  process.exit(2);
}
const kLines = Number(process.env.LINES || 200000);
const kRuns = Number(process.env.RUNS || 5);

const rates = ['5', '7.5', '10', '12', '0.5', '3.25'];
const lines = Array.from({length: kLines}, (_, k) => `${1 + (k % 30)}\t${rates[k % 6]}\n`);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'factors-batch-bench-'));
const inputPath = path.join(dir, 'in');
fs.writeFileSync(inputPath, lines.join(''));

// Seconds from start to exit of one run, its input a file and its output a pipe.
function timed(program, args) {
  const input = fs.openSync(inputPath, 'r');
  const start = process.hrtime.bigint();
  const r = childProcess.spawnSync(program, args, {
    stdio: [input, 'pipe', 'pipe'],
    env: {LC_ALL: 'C'},
    maxBuffer: 1 << 30,
  });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.closeSync(input);
  if (r.status !== 0) throw new Error(`${program} failed: ${r.stderr}`);
  if (r.stdout.length === 0) throw new Error(`${program} wrote nothing`);
  return seconds;
}

try {
  let native = Infinity;
  let node = Infinity;
  for (let k = 0; k < kRuns; ++k) {
    native = Math.min(native, timed(cliPath, ['--batch']));
    node = Math.min(node, timed(process.execPath, [batchPath]));
  }
  const rate = (seconds) => Math.round(kLines / seconds);
  console.log(`factors-cli --batch:   ${kLines} lines in ${native.toFixed(3)} s, ` +
              `${rate(native)} lines/s`);
  console.log(`factors-batch on Node: ${kLines} lines in ${node.toFixed(3)} s, ` +
              `${rate(node)} lines/s`);
  console.log(`ratio Node / native time: ${(node / native).toFixed(2)} (best of ${kRuns} each)`);
} finally {
  fs.rmSync(dir, {recursive: true, force: true});
}
