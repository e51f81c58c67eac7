// The launcher of factors-batch.js: it takes no argument of its own and hands the program the
// decimal separator, as factors-cli reads it once at start-up. The locale is the one that the
// environment names (LC_ALL, then LC_NUMERIC, then LANG), as Intl knows it; "C" and "POSIX", or
// none at all, give ".".
if (process.argv.length > 2) {
  process.stderr.write('usage: node factors-batch.js < LINES\n' +
                       '  each line N<TAB>RATE; one line out for each, as factors-cli --batch\n');
  process.exit(2);
}
Module['arguments'] = [(function () {
  const env = process.env;
  const name = env.LC_ALL || env.LC_NUMERIC || env.LANG || '';
  const tag = name.replace(/[.@].*$/, '').replace(/_/g, '-');
  return tag === '' || tag === 'C' || tag === 'POSIX' ? '.' : decimalSeparatorOf(tag);
})()];
