// The short-text rule: cutting by code points, and the tooltip's part of a Hint.
#include "vcl/short_text.h"

namespace vcl {

QString cutToChars(const QString& text, qsizetype maxChars) {
  qsizetype pos = 0;
  for (qsizetype n = 0; n < maxChars && pos < text.size(); ++n) {
    const bool pair =
        text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate();
    pos += pair ? 2 : 1;
  }
  return pos == text.size() ? text : text.left(pos);
}

QString tooltipOfHint(const QString& hint) {
  return cutToChars(hint.section(QLatin1Char('|'), 0, 0), kMaxShortText);
}

}  // namespace vcl
