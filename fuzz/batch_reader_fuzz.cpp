// factors-cli's batch reader on an arbitrary stream, with any decimal separator: one output line
// per input line, each "ok" with nine texts or "error" with one of the calculator's error kinds
// and its message, no carriage return anywhere, and the floating-point state as it was. Written for
// a terminal, the same lines hold no control character but their tabs and line ends, and no
// invisible format character.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view sep = fuzz::separator(in.byte());
  const std::string input(in.rest());
  std::istringstream is(input);
  std::ostringstream os;
  std::size_t lines = 0;
  fuzz::keepsFpState(0, fuzz::Inexact::kMayBeRaised, [&] { lines = cli::runBatch(is, os, sep); });

  // A byte-order mark at the start is no part of the first line.
  const std::string_view lineText = std::string_view(input).starts_with("\xEF\xBB\xBF")
                                        ? std::string_view(input).substr(3)
                                        : std::string_view(input);
  std::size_t expectedLines = 0;
  for (char c : lineText) expectedLines += c == '\n';
  if (!lineText.empty() && lineText.back() != '\n') ++expectedLines;
  fuzz::check(lines == expectedLines, "line count differs from the input's", input);

  static const std::set<std::string> kinds = {"EConvertError", "EZeroDivide", "EInvalidOp",
                                              "EOverflow"};
  const std::string out = os.str();
  fuzz::check(out.empty() || out.back() == '\n', "output does not end its last line", out);
  std::size_t outLines = 0;
  std::istringstream read(out);
  for (std::string line; std::getline(read, line);) {
    ++outLines;
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t at; (at = line.find('\t', from)) != std::string::npos; from = at + 1) {
      fields.push_back(line.substr(from, at - from));
    }
    fields.push_back(line.substr(from));
    fuzz::check(line.find('\r') == std::string::npos, "a carriage return in the output", line);
    if (fields[0] == "ok") {
      fuzz::check(fields.size() == 10, "an ok line without nine texts", line);
    } else {
      fuzz::check(fields[0] == "error" && fields.size() == 3 && kinds.count(fields[1]) == 1 &&
                      !fields[2].empty(),
                  "a line that is neither ok nor a known error", line);
    }
  }
  fuzz::check(outLines == lines, "output line count differs from the count returned", out);

  std::istringstream again(input);
  std::ostringstream shown;
  const std::size_t shownLines =
      cli::runBatch(again, shown, sep, {.escapeControls = true, .flushEachLine = true});
  fuzz::check(shownLines == lines, "a terminal gets another number of lines", input);
  const std::string text = shown.str();
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    const bool c1 = b == 0xC2 && k + 1 < text.size() &&
                    static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    fuzz::check(b == '\t' || b == '\n' || (b >= 0x20 && b != 0x7F && !c1),
                "a control character written for a terminal", text);
  }
  for (const std::string_view invisible : {"\xEF\xBB\xBF", "\xE2\x80\x8B", "\xE2\x80\xAE"}) {
    fuzz::check(text.find(invisible) == std::string::npos,
                "an invisible format character written for a terminal", text);
  }
  return 0;
}
