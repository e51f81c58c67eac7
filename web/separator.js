// The decimal separator of a locale: the first character of the decimal sign that
// Intl.NumberFormat writes for it, or "." when it writes none.
//
//   decimalSeparatorOf('de-DE') -> ','
//   decimalSeparatorOf('en-US') -> '.'
//   decimalSeparatorOf()        -> the separator of the runtime's own locale
function decimalSeparatorOf(locale) {
  let parts;
  try {
    parts = new Intl.NumberFormat(locale).formatToParts(1.5);
  } catch (e) {
    return '.';
  }
  const decimal = parts.find((part) => part.type === 'decimal');
  const first = decimal === undefined ? undefined : Array.from(decimal.value)[0];
  return first === undefined ? '.' : first;
}
