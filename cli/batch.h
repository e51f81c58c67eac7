// The batch form of factors-cli: one recalculation per line of input.
//
//   "10\t10\n"   ->
//   "ok\t2.59374\t0.38554\t0.16275\t6.14457\t0.06275\t15.93740\t22.89130\t3.72546\t59.37420\n"
//   "0\t10\n"    -> "error\tEZeroDivide\tFloating point division by zero\n"
//   "10\n"       -> the line for "10\t" (an empty rate text counts as 1 %)
//   "\xEF\xBB\xBF" "10\t10\n" -> the line for "10\t10" (a byte-order mark starts no line)
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string_view>

namespace cli {

// Each field keeps at most this many bytes, enough for the 255 characters that count (a character
// is at most four bytes): a line of any length is read in constant memory.
inline constexpr std::size_t kBatchFieldBytes = 255 * 4;

// How the batch hands its lines to the output.
struct BatchOutput {
  // The output is a terminal: control characters in a message are written escaped (escape.h).
  bool escapeControls = false;
  // Each line is flushed as soon as it is written, so that a reader waiting for the answer to one
  // line gets it before it writes the next.
  bool flushEachLine = false;
};

// The input could not be read; what() says why, such as "cannot read the input: Is a directory".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads lines "N-TEXT<TAB>RATE-TEXT" from `in` until its end and writes one line per input line to
// `out`: "ok" and the nine display texts, or "error", the error kind and its message, all
// tab-separated. A UTF-8 byte-order mark at the very start of the input is skipped. A line ends at
// "\n" (a "\r" before it is dropped, and the last line may lack it); it is split at its first
// tab, and a line without one is an N text with an empty rate text.
// Each text is cut to its first 255 characters, as a read of a control would cut it. A tab or CR in
// a message (it quotes the input text, which can hold them) is written as a space, so that every
// output line has its three fields and reads as one line. Stops early when `out` fails. Flushes
// `out` at the end, and also when the run ends by an error, so that every line computed is kept;
// a failed read of `in` is raised as InputError. Returns the number of lines.
std::size_t runBatch(std::istream& in, std::ostream& out, std::string_view decimalSeparator,
                     BatchOutput output = {});

}  // namespace cli
