// The short-text rule of the window layer, in one place: what a control's read and a tooltip give
// of a longer text. A character is a code point, as in the calculator core's short strings.
//
//   cutToChars(u"h\U0001F600llo", 2)  -> u"h\U0001F600"   (the surrogate pair counts as one)
//   tooltipOfHint("(F/P,10%,10) = 2.59374|long")  -> "(F/P,10%,10) = 2.59374"
#pragma once

#include <QString>

#include "calc/short_string.h"

namespace vcl {

// The longest text that a control's Text() and a tooltip give: the core's short string.
inline constexpr qsizetype kMaxShortText = static_cast<qsizetype>(calc::kMaxShortString);

// The first maxChars characters of text, a character being a code point: a surrogate pair counts
// as one and is never split; a lone surrogate counts as one of its own.
QString cutToChars(const QString& text, qsizetype maxChars);

// The text that a field with this Hint shows: the part before the first "|", at most
// kMaxShortText characters.
QString tooltipOfHint(const QString& hint);

}  // namespace vcl
