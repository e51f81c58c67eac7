// Drives the batch reader of factors-cli with arbitrary bytes. Whatever the input, every input
// line gets exactly one output line, "ok" with nine values or "error" with a kind and a message.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "calc/extended.h"
#include "cli/batch.h"

namespace {

std::size_t countFields(std::string_view line) {
  std::size_t fields = 1;
  for (char c : line) fields += c == '\t';
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  calc::initFloatingPoint();
  calc::installErrorMapping();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the decimal separator, one of a point, a comma and a two-byte one.
  static constexpr std::string_view kSeparators[] = {".", ",", "\xD9\xAB"};
  if (size == 0) return 0;
  const std::string_view separator = kSeparators[data[0] % 3];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::istringstream in(input);
  std::ostringstream out;
  const std::size_t lines = cli::runBatch(in, out, separator);

  std::size_t expected = 0;
  for (char c : input) expected += c == '\n';
  if (!input.empty() && input.back() != '\n') ++expected;
  if (lines != expected) __builtin_trap();

  const std::string output = out.str();
  std::size_t seen = 0;
  for (std::size_t start = 0; start < output.size(); ++seen) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) __builtin_trap();  // every line is ended
    const std::string_view line(output.data() + start, end - start);
    if (line.find('\r') != std::string_view::npos) __builtin_trap();
    const bool ok = line.starts_with("ok\t") && countFields(line) == 10;
    const bool error = line.starts_with("error\tE") && countFields(line) == 3;
    if (!ok && !error) __builtin_trap();
    start = end + 1;
  }
  if (seen != expected) __builtin_trap();
  return 0;
}
