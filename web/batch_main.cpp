// factors-batch for Node: factors-cli's --batch on the WebAssembly core.
//
//   printf '10\t10\n' | node factors-batch.js
//   -> "ok\t2.59374\t0.38554\t0.16275\t6.14457\t0.06275\t15.93740\t22.89130\t3.72546\t59.37420"
//
// The launcher in batch_pre.js reads what only the host can tell and hands it over as arguments:
// "point=HEX", the bytes of the locale's decimal point in hexadecimal; "terminal" when standard
// output is a terminal; "line-buffered" for --line-buffered; "closed-input" and "closed-output"
// for a standard stream that was closed when Node started. The streams are the process's own
// descriptors, read and written byte for byte, in blocks as factors-cli does.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "cli/batch.h"

namespace {

constexpr std::size_t kBlockBytes = 1 << 16;

std::ios_base::failure failureOf(int error) {
  return std::ios_base::failure("read", std::error_code(error, std::system_category()));
}

// Standard input in blocks. A failed read is raised as an ios_base::failure with its errno, as
// the native program's input buffer raises it, so that the batch reports it the same way.
class InputBuffer : public std::streambuf {
 public:
  explicit InputBuffer(bool closed) : error_(closed ? EBADF : 0) {}

 protected:
  int_type underflow() override {
    if (error_ != 0) throw failureOf(error_);
    if (ended_) return traits_type::eof();
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, block_.data(), block_.size());
      if (n > 0) {
        setg(block_.data(), block_.data(), block_.data() + n);
        return traits_type::to_int_type(block_[0]);
      }
      if (n == 0) {
        ended_ = true;  // a terminal would wait for more after its end of input
        return traits_type::eof();
      }
      if (errno != EINTR && errno != EAGAIN) throw failureOf(errno);
    }
  }

 private:
  std::array<char, kBlockBytes> block_;
  int error_;
  bool ended_ = false;
};

// Standard output in blocks of 64 KiB, written when a block is full and on a flush: one write
// call for many lines. A write that fails fails the stream.
class OutputBuffer : public std::streambuf {
 public:
  explicit OutputBuffer(bool closed) : failed_(closed) {
    setp(block_.data(), block_.data() + block_.size());
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(block_.data(), block_.data() + block_.size());
    while (!failed_ && !pending.empty()) {
      const ssize_t n = write(STDOUT_FILENO, pending.data(), pending.size());
      if (n > 0) {
        pending.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        failed_ = true;
      }
    }
    return !failed_;
  }

  std::array<char, kBlockBytes> block_;
  bool failed_;
};

// The decimal point's bytes from their hexadecimal text; empty when there are none.
std::string fromHex(std::string_view hex) {
  const auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string bytes;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    const int high = digit(hex[k]), low = digit(hex[k + 1]);
    if (high < 0 || low < 0) return "";
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

void writeError(std::string_view text) {
  std::cerr << text;
  std::cerr.flush();
}

}  // namespace

int main(int argc, char** argv) {
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  std::string decimalPoint;
  bool terminal = false, lineBuffered = false, closedInput = false, closedOutput = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.starts_with("point=")) decimalPoint = fromHex(arg.substr(6));
    terminal = terminal || arg == "terminal";
    lineBuffered = lineBuffered || arg == "line-buffered";
    closedInput = closedInput || arg == "closed-input";
    closedOutput = closedOutput || arg == "closed-output";
  }
  const std::string separator = calc::separatorOfDecimalPoint(decimalPoint);

  InputBuffer inBuffer(closedInput);
  OutputBuffer outBuffer(closedOutput);
  std::istream in(&inBuffer);
  std::ostream out(&outBuffer);
  try {
    cli::runBatch(in, out, separator,
                  {.escapeControls = terminal, .flushEachLine = terminal || lineBuffered});
  } catch (...) {
    try {
      std::rethrow_exception(calc::mapAllocationFailure(std::current_exception()));
    } catch (const calc::Exception& e) {
      writeError(e.message() + ".\n");
      return 1;
    } catch (const cli::InputError& e) {
      writeError(std::string("factors-batch: ") + e.what() + "\n");
      return 1;
    }
  }
  out.flush();
  if (!out) {
    writeError("factors-batch: cannot write the output\n");
    return 1;
  }
  return 0;
}
