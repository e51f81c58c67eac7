// The native factors-cli of the default build: the reference that the page and the batch entry
// must match to the last character.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');

const cliPath = process.env.FACTORS_NATIVE_CLI;

function requireNativeCli() {
  if (!cliPath || !fs.existsSync(cliPath)) {
    throw new Error(`no native factors-cli at ${cliPath}: build the default preset first`);
  }
  return cliPath;
}

// factors-cli N RATE under the C locale: {texts, hints} or {message} (the error box's text).
function nativeAnswer(nText, rateText) {
  const r = childProcess.spawnSync(requireNativeCli(), ['--', nText, rateText],
                                   {encoding: 'utf8', env: {LC_ALL: 'C'}});
  if (r.status !== 0) return {message: r.stderr.replace(/\n$/, '')};
  const hints = r.stdout.replace(/\n$/, '').split('\n');
  return {hints, texts: hints.map((h) => h.slice(h.lastIndexOf(') = ') + 4))};
}

// factors-cli --batch under the C locale, its output as bytes.
function nativeBatch(input) {
  const r = childProcess.spawnSync(requireNativeCli(), ['--batch'],
                                   {input, env: {LC_ALL: 'C'}, maxBuffer: 1 << 30});
  if (r.status !== 0) throw new Error(`factors-cli --batch failed: ${r.stderr}`);
  return r.stdout;
}

module.exports = {nativeAnswer, nativeBatch};
