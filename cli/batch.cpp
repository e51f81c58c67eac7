// The batch form: reading N<TAB>RATE lines, one recalculation each, one output line each.
#include "cli/batch.h"

#include <istream>
#include <ostream>
#include <string>

#include "calc/errors.h"
#include "calc/recalc.h"
#include "calc/short_string.h"
#include "cli/escape.h"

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
                 std::string_view decimalSeparator, const BatchOutput& output) {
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
    if (output.escapeControls) message = escapeControls(message);
    out << "error\t" << e.className() << '\t' << message << '\n';
  }
  if (output.flushEachLine) out.flush();
}

// The next byte of the input, or EOF. The standard input's buffer raises a failed read (a closed
// or write-only descriptor, a directory, a terminal that hung up) as an ios_base::failure.
int nextByte(std::streambuf& source) {
  try {
    return source.sbumpc();
  } catch (const std::ios_base::failure& e) {
    throw InputError("cannot read the input: " + e.code().message());
  }
}

// The input's bytes, without the UTF-8 byte-order mark that some editors put at the start of a
// text file: it is no part of the first line.
class InputBytes {
 public:
  explicit InputBytes(std::streambuf& source) : source_(source) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (head_.size() < kByteOrderMark.size()) {
      const int c = nextByte(source_);
      if (c == std::char_traits<char>::eof()) {
        ended_ = true;
        break;
      }
      head_ += static_cast<char>(c);
      if (head_.back() != kByteOrderMark[head_.size() - 1]) break;
    }
    if (head_ == kByteOrderMark) head_.clear();
  }

  // The next byte, or EOF. After the end no read is tried again: a terminal would wait for more.
  int next() {
    if (replayed_ < head_.size()) return static_cast<unsigned char>(head_[replayed_++]);
    return ended_ ? std::char_traits<char>::eof() : nextByte(source_);
  }

 private:
  std::streambuf& source_;
  std::string head_;  // the first bytes, read to look for the mark, when they are not the mark
  std::size_t replayed_ = 0;
  bool ended_ = false;
};

std::size_t readLines(std::streambuf& source, std::ostream& out, std::string_view decimalSeparator,
                      const BatchOutput& output) {
  InputBytes input(source);
  Field nField, rateField;
  std::size_t lines = 0;
  bool inRate = false;   // past the line's first tab
  bool pending = false;  // some of a line has been read
  for (;;) {
    const int c = input.next();
    if (c == std::char_traits<char>::eof() || c == '\n') {
      if (c == '\n' || pending) {
        const std::string_view nText = nField.text(!inRate);
        const std::string_view rateText = inRate ? rateField.text(true) : std::string_view();
        writeResult(out, nText, rateText, decimalSeparator, output);
        ++lines;
      }
      // Output that can no longer be written ends the run; the caller sees the stream's state.
      if (c != '\n' || !out) return lines;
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
}

}  // namespace

std::size_t runBatch(std::istream& in, std::ostream& out, std::string_view decimalSeparator,
                     BatchOutput output) {
  std::size_t lines = 0;
  try {
    lines = readLines(*in.rdbuf(), out, decimalSeparator, output);
  } catch (...) {
    out.flush();
    throw;
  }
  in.setstate(std::ios::eofbit);
  out.flush();
  return lines;
}

}  // namespace cli
