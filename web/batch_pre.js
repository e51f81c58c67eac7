// The launcher of factors-batch.js: it reads what only the host can tell and hands it to the
// program as arguments (batch_main.cpp lists them). Its one option is --line-buffered.
const userArgs = process.argv.slice(2);
if (userArgs.length > 1 || (userArgs.length === 1 && userArgs[0] !== '--line-buffered')) {
  process.stderr.write('usage: node factors-batch.js [--line-buffered] < LINES\n' +
                       '  each line N<TAB>RATE; one line out for each, as factors-cli --batch\n');
  process.exit(2);
}
Module['arguments'] = (function () {
  const childProcess = require('child_process');
  const fs = require('fs');
  const tty = require('tty');

  // The decimal point of the LC_NUMERIC locale that the environment names (LC_ALL, then
  // LC_NUMERIC, then LANG), in hexadecimal, as factors-cli reads it from the C library; empty
  // when that locale cannot be opened, which gives ".". The C library's own `locale` is asked for
  // it, so that its locale archive, its forms of locale names and LOCPATH count exactly as they
  // do for factors-cli, for one short child process; the locale files themselves are a binary
  // format of the C library's own. Only LC_NUMERIC is set for the child: a locale that defines
  // no other category still opens, as it does for factors-cli.
  function decimalPointHex() {
    const env = process.env;
    const name = env.LC_ALL || env.LC_NUMERIC || env.LANG || '';
    if (name === '' || name === 'C' || name === 'POSIX') return '2e';
    const childEnv = Object.assign({}, env, {LC_NUMERIC: name});
    delete childEnv.LC_ALL;
    delete childEnv.LANG;
    let r;
    try {
      r = childProcess.spawnSync('locale', ['-k', 'decimal_point'],
                                 {env: childEnv, stdio: ['ignore', 'pipe', 'ignore']});
    } catch (e) {
      return '';
    }
    const prefix = Buffer.from('decimal_point="');
    const text = r.stdout;
    if (r.status !== 0 || !text || text.length < prefix.length + 2 ||
        !text.subarray(0, prefix.length).equals(prefix) ||
        text.subarray(text.length - 2).toString('latin1') !== '"\n') {
      return '';
    }
    return text.subarray(prefix.length, text.length - 2).toString('hex');
  }

  // Node replaces a standard stream that is closed at its start by /dev/null opened for reading
  // and writing; a shell's "< /dev/null" or "> /dev/null" opens it for one direction only. Such a
  // descriptor is taken for the closed one it stands for, so that the batch fails as factors-cli
  // does instead of reading nothing or losing its output. (A caller that hands over /dev/null
  // opened for both directions, as Python's subprocess.DEVNULL does, is taken the same way.)
  function closedAtStart(fd) {
    try {
      if (fs.readlinkSync(`/proc/self/fd/${fd}`) !== '/dev/null') return false;
      const info = fs.readFileSync(`/proc/self/fdinfo/${fd}`, 'latin1');
      const flags = /^flags:\s*([0-7]+)$/m.exec(info);
      return flags !== null && (parseInt(flags[1], 8) & 3) === 2;  // O_RDWR
    } catch (e) {
      return false;  // no /proc: nothing can be told
    }
  }

  const args = ['point=' + decimalPointHex()];
  if (tty.isatty(1)) args.push('terminal');
  if (userArgs[0] === '--line-buffered') args.push('line-buffered');
  if (closedAtStart(0)) args.push('closed-input');
  if (closedAtStart(1)) args.push('closed-output');
  return args;
})();
