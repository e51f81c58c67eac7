// The page's way into the core: one recalculation per call, from JavaScript.
//
//   factors_recalculate("10", 2, "10", 2, ".", 1)  -> ok: texts "2.59374" ... "59.37420",
//                                                     hints "(F/P,10%,10) = 2.59374" ...
//   factors_recalculate("0", 1, "10", 2, ".", 1)   -> error: "EZeroDivide",
//                                                     "Floating point division by zero"
//
// Texts go in and come out as UTF-8 with their lengths, so that any text of a field, a NUL in it
// too, reaches the core as it stands. The answer is an object on the module's heap that the caller
// reads field by field and then frees; nothing is kept between calls.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/recalc.h"
#include "calc/short_string.h"

namespace {

// Nine display texts then nine tooltip texts; or the error's kind and its message.
constexpr std::size_t kFieldCount = 2 * calc::kFactorCount;

struct Answer {
  bool ok = false;
  std::array<std::string, kFieldCount> fields;
};

void setError(Answer& answer, const calc::Exception& e) {
  answer.fields[0] = e.className();
  answer.fields[1] = e.message();
}

// The answer of an exhausted heap, made at start-up like the core's pre-made error, so that
// reporting it needs no memory.
const Answer& outOfMemoryAnswer() {
  static const Answer answer = [] {
    Answer a;
    try {
      std::rethrow_exception(calc::outOfMemory());
    } catch (const calc::Exception& e) {
      setError(a, e);
    }
    return a;
  }();
  return answer;
}

Answer* answerOf(std::string_view nText, std::string_view rateText, std::string_view separator) {
  std::unique_ptr<Answer> answer(new (std::nothrow) Answer);
  if (!answer) return const_cast<Answer*>(&outOfMemoryAnswer());
  try {
    try {
      // What a read of the window's fields gives: at most their first 255 characters.
      const calc::Recalculation r =
          calc::recalculate(calc::cutToChars(nText, calc::kMaxShortString),
                            calc::cutToChars(rateText, calc::kMaxShortString), separator);
      for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
        answer->fields[k] = r.texts[k];
        answer->fields[calc::kFactorCount + k] = r.hints[k];
      }
      answer->ok = true;
    } catch (const calc::Exception& e) {
      setError(*answer, e);
    }
  } catch (const std::bad_alloc&) {
    return const_cast<Answer*>(&outOfMemoryAnswer());
  }
  return answer.release();
}

}  // namespace

extern "C" {

// Sets up the floating-point environment and the pre-made out-of-memory object, as start-up does;
// call it once.
EMSCRIPTEN_KEEPALIVE void factors_start() {
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  (void)outOfMemoryAnswer();
}

// The recalculation of the two input texts with the decimal separator.
EMSCRIPTEN_KEEPALIVE Answer* factors_recalculate(const char* nText, int nBytes,
                                                 const char* rateText, int rateBytes,
                                                 const char* separator, int separatorBytes) {
  return answerOf({nText, static_cast<std::size_t>(nBytes)},
                  {rateText, static_cast<std::size_t>(rateBytes)},
                  {separator, static_cast<std::size_t>(separatorBytes)});
}

// The answer to give when the heap has no room for the texts to recalculate.
EMSCRIPTEN_KEEPALIVE Answer* factors_out_of_memory() {
  return const_cast<Answer*>(&outOfMemoryAnswer());
}

// 1 when the recalculation succeeded: fields 0 to 8 are the display texts and 9 to 17 the tooltip
// texts, in the window's order. 0 when it failed: field 0 is the error kind and field 1 its
// message.
EMSCRIPTEN_KEEPALIVE int factors_ok(const Answer* answer) { return answer->ok ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* factors_field(const Answer* answer, int index) {
  return answer->fields.at(static_cast<std::size_t>(index)).c_str();
}

EMSCRIPTEN_KEEPALIVE int factors_field_bytes(const Answer* answer, int index) {
  return static_cast<int>(answer->fields.at(static_cast<std::size_t>(index)).size());
}

EMSCRIPTEN_KEEPALIVE void factors_free(Answer* answer) {
  if (answer != &outOfMemoryAnswer()) delete answer;
}

}  // extern "C"
