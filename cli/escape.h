// Control characters of a text made visible, for a stream that is a terminal.
//
//   escapeControls("'1\x1B]0;x\a' is not a valid integer value")
//     -> "'1\\033]0;x\\a' is not a valid integer value"
//   escapeControls("'\xC2\x9B' ...")  -> "'\\302\\233' ..."   (U+009B, a C1 control)
//   escapeControls("'\xC3\xA9'")      -> "'\xC3\xA9'"           (other characters stay)
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` with every C0 control, DEL and C1 control (the code points U+0080 to U+009F, and the
// bytes 0x80 to 0x9F that belong to no UTF-8 sequence) written as a backslash escape: \a \b \t
// \n \v \f \r for their characters, and three octal digits per byte for the others. A message
// that quotes an input text then cannot move, retitle or clear the terminal that shows it.
std::string escapeControls(std::string_view text);

}  // namespace cli
