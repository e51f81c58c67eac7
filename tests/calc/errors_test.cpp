// The error kinds, the run-time error mapping, the pre-made out-of-memory error and the messages.
#include "calc/errors.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <string>
#include <typeinfo>

#include "tests/support/case_name.h"

namespace calc {
namespace {

// One row of the table: the number given to raiseRunError, then the className and the full message
// that the thrown object must report.
struct RunErrorCase {
  RunError error;
  const char* kind;
  const char* message;
};

class RunErrorTest : public ::testing::TestWithParam<RunErrorCase> {};

TEST_P(RunErrorTest, MapsNumberToKindAndMessage) {
  const auto& c = GetParam();
  // Only the address of marker matters: it stands for the place of the error and must come back
  // from address().
  int marker = 0;
  try {
    raiseRunError(c.error, &marker);
    // FAIL returns from the test body, so a raiseRunError that came back could not pass unnoticed.
    FAIL() << "raiseRunError returned";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.className(), c.kind);
    EXPECT_EQ(e.message(), c.message);
    // The out-of-memory error is one shared object made beforehand, so its address is not compared
    // with this call's marker.
    if (c.error != RunError::kOutOfMemory) {
      EXPECT_EQ(e.address(), &marker);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunErrorTest,
    ::testing::Values(
        RunErrorCase{RunError::kOutOfMemory, "EOutOfMemory", "Out of memory"},
        RunErrorCase{RunError::kInvalidOp, "EInvalidOp", "Invalid floating point operation"},
        RunErrorCase{RunError::kZeroDivide, "EZeroDivide", "Floating point division by zero"},
        RunErrorCase{RunError::kOverflow, "EOverflow", "Floating point overflow"},
        RunErrorCase{RunError::kUnderflow, "EUnderflow", "Floating point underflow"},
        // any other exception kind of the environment counts as invalid
        RunErrorCase{RunError{0}, "EInvalidOp", "Invalid floating point operation"},
        RunErrorCase{RunError{5}, "EInvalidOp", "Invalid floating point operation"}),
    [](const auto& info) {
      // Three rows share the kind EInvalidOp; the number in front keeps their test names distinct,
      // which GoogleTest requires.
      return test_support::caseName(static_cast<int>(info.param.error), info.param.kind);
    });

// EXPECT_THROW also accepts a class derived from the one named, so these lines check what a
// handler for the base catches; the table above checks the exact kinds.
TEST(ErrorKinds, FormTheTree) {
  EXPECT_THROW(raiseRunError(RunError::kZeroDivide, nullptr), EMathError);
  EXPECT_THROW(raiseRunError(RunError::kOverflow, nullptr), EMathError);
  EXPECT_THROW(raiseRunError(RunError::kInvalidOp, nullptr), EMathError);
  EXPECT_THROW(raiseRunError(RunError::kUnderflow, nullptr), EMathError);
  EXPECT_THROW(throw EOutOfResources("Not enough timers available"), EOutOfMemory);
  EXPECT_THROW(throw EConvertError("x"), Exception);
  EXPECT_STREQ(EOutOfResources("Not enough timers available").className(), "EOutOfResources");
  EXPECT_STREQ(EMathError("m").className(), "EMathError");
  EXPECT_STREQ(Exception("m").className(), "Exception");
}

TEST(OutOfMemory, EveryExhaustionRaisesTheSameObject) {
  premakeOutOfMemory();
  // The first error is held while the second is raised, so that a new object could not take the
  // place that a destroyed one left.
  std::exception_ptr first, second;
  try {
    raiseRunError(RunError::kOutOfMemory, nullptr);
  } catch (const EOutOfMemory&) {
    first = std::current_exception();
  }
  try {
    raiseRunError(RunError::kOutOfMemory, nullptr);
  } catch (const EOutOfMemory& e) {
    second = std::current_exception();
    EXPECT_EQ(e.message(), "Out of memory");
  }
  // Two null pointers compare equal, so without this check the comparison below would also pass if
  // neither call had thrown.
  ASSERT_TRUE(first);
  // Equality of exception_ptr means the same exception object, not merely equal kind and message.
  EXPECT_EQ(first, second);
}

TEST(OutOfMemory, AnExhaustedHeapIsReportedByThePremadeObject) {
  premakeOutOfMemory();
  const std::exception_ptr mapped = mapAllocationFailure(std::make_exception_ptr(std::bad_alloc()));
  EXPECT_EQ(mapped, outOfMemory());
  const std::exception_ptr other = std::make_exception_ptr(EZeroDivide("z"));
  // Any error other than an allocation failure must come back as the very same pointer, not as a
  // copy.
  EXPECT_EQ(mapAllocationFailure(other), other);
}

TEST(Messages, AreCutAfter255Characters) {
  const std::string longText(300, 'a');
  EXPECT_EQ(Exception(longText).message(), std::string(255, 'a'));
  // 254 ASCII characters and then a two-byte character: the cut keeps it whole.
  const std::string mixed = std::string(254, 'b') + "\xC3\xA9" + "cc";
  // The limit counts characters, not bytes: 254 + 1 characters remain, which take 256 bytes, and
  // "cc" is dropped.
  EXPECT_EQ(Exception(mixed).message(), std::string(254, 'b') + "\xC3\xA9");
}

TEST(Messages, PatternArgumentIsPlainText) {
  // The argument holds conversion specifiers on purpose: they must appear unchanged, not be
  // interpreted as part of a pattern.
  EXPECT_EQ(fmtStr(Msg::kInvalidInteger, "%s%n%x"), "'%s%n%x' is not a valid integer value");
  EXPECT_EQ(fmtStr(Msg::kInvalidFloat, "1,5"), "'1,5' is not a valid floating point value");
  const std::string cut = fmtStr(Msg::kInvalidFloat, std::string(300, 'z'));
  // The cut applies to the finished message: the opening quote takes one of the 255 characters,
  // 254 of the 300 z's follow, and the closing quote and the rest of the text are lost.
  EXPECT_EQ(cut, "'" + std::string(254, 'z'));
}

}  // namespace
}  // namespace calc
