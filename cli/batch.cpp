#include "cli/batch.h"

#include <istream>
#include <ostream>
#include <string>

#include "calc/errors.h"
#include "calc/recalc.h"
#include "calc/short_string.h"

namespace cli {
namespace {

// One field of an input line, of which only the first kBatchFieldBytes bytes are kept.
class Field {
 public:
  Field() { bytes_.reserve(kBatchFieldBytes); }

  void add(char c) {
    if (bytes_.size() < kBatchFieldBytes) {
      bytes_.push_back(c);
    } else {
      cut_ = true;
    }
  }

  // The text as a control read would give it. The field that ends the line drops the "\r" of a
  // "\r\n" line end.
  std::string_view text(bool endsLine) {
    if (endsLine && !cut_ && !bytes_.empty() && bytes_.back() == '\r') bytes_.pop_back();
    return calc::cutToChars(bytes_, calc::kMaxShortString);
  }

  void clear() {
    bytes_.clear();
    cut_ = false;
  }

 private:
  std::string bytes_;
  bool cut_ = false;
};

void writeResult(std::ostream& out, std::string_view nText, std::string_view rateText,
                 std::string_view decimalSeparator) {
  try {
    const calc::Recalculation r = calc::recalculate(nText, rateText, decimalSeparator);
    out << "ok";
    for (const std::string& text : r.texts) out << '\t' << text;
    out << '\n';
  } catch (const calc::Exception& e) {
    std::string message = e.message();
    for (char& c : message) {
      if (c == '\t' || c == '\r') c = ' ';
    }
    out << "error\t" << e.className() << '\t' << message << '\n';
  }
}

}  // namespace

std::size_t runBatch(std::istream& in, std::ostream& out, std::string_view decimalSeparator) {
  std::streambuf* source = in.rdbuf();
  Field nField, rateField;
  std::size_t lines = 0;
  bool inRate = false;   // past the line's first tab
  bool pending = false;  // some of a line has been read
  for (;;) {
    const int c = source->sbumpc();
    if (c == std::char_traits<char>::eof() || c == '\n') {
      if (c == '\n' || pending) {
        const std::string_view nText = nField.text(!inRate);
        const std::string_view rateText = inRate ? rateField.text(true) : std::string_view();
        writeResult(out, nText, rateText, decimalSeparator);
        ++lines;
      }
      // Output that can no longer be written ends the run; the caller sees the stream's state.
      if (c != '\n' || !out) break;
      nField.clear();
      rateField.clear();
      inRate = false;
      pending = false;
      continue;
    }
    pending = true;
    if (c == '\t' && !inRate) {
      inRate = true;
    } else {
      (inRate ? rateField : nField).add(static_cast<char>(c));
    }
  }
  in.setstate(std::ios::eofbit);
  out.flush();
  return lines;
}

}  // namespace cli
