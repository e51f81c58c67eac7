// Control and invisible format characters of a text made visible, for a stream that is a
// terminal.
//
//   escapeControls("'1\x1B]0;x\a' is not a valid integer value")
//     -> "'1\\033]0;x\\a' is not a valid integer value"
//   escapeControls("'\xC2\x9B' ...")      -> "'\\302\\233' ..."   (U+009B, a C1 control)
//   escapeControls("'\xEF\xBB\xBF" "10'") -> "'\\u{FEFF}10'"     (U+FEFF, a byte-order mark)
//   escapeControls("'\xC3\xA9'")          -> "'\xC3\xA9'"           (other characters stay)
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` with every C0 control, DEL and C1 control (the code points U+0080 to U+009F, and the
// bytes 0x80 to 0x9F that belong to no UTF-8 sequence) written as a backslash escape: \a \b \t
// \n \v \f \r for their characters, and three octal digits per byte for the others. A message
// that quotes an input text then cannot move, retitle or clear the terminal that shows it.
// The characters that a terminal shows as nothing at all, or that reorder the text around them,
// are written as \u{XXXX} with their code point in hexadecimal: the invisible format characters
// (the soft hyphen, the zero-width spaces and joiners, the byte-order mark, the direction marks,
// embeddings, overrides and isolates, the word joiner and invisible operators, the tags and their
// like) and the line and paragraph separators U+2028 and U+2029. A quoted input then shows every
// character that keeps it from being read.
std::string escapeControls(std::string_view text);

}  // namespace cli
