// Writing a recalculation's result into a window's result fields: the order of the writes.
#include "result_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace app {
namespace {

using calc::Factor;
using calc::kFactorCount;
using calc::kFactorNames;
using calc::recalculate;

// A window's result fields that record every call made to them.
class RecordingFields : public ResultFields {
 public:
  std::array<std::string, kFactorCount> current;
  // Texts and hints share one list, so the order between the two kinds of call is kept; two
  // separate lists would lose it.
  std::vector<std::string> calls;

  void setText(Factor f, const std::string& text) override {
    // The enumerator's value is the index into the names, so both must run in the same order.
    calls.push_back("text " + std::string(kFactorNames[static_cast<std::size_t>(f)]) + " " + text);
    current[static_cast<std::size_t>(f)] = text;
  }
  void setHint(Factor f, const std::string& hint) override {
    // The factor shows twice in an entry, from the argument and from the hint itself, so a hint
    // sent to the wrong field gives a mismatch.
    calls.push_back("hint " + std::string(kFactorNames[static_cast<std::size_t>(f)]) + " " + hint);
  }
};

TEST(Apply, SetsEachTextThenItsHintInFactorOrder) {
  RecordingFields fields;
  // 10% over 10 periods: F/P is 1.1^10 = 2.59374.
  apply(recalculate("10", "10", "."), fields);
  const std::vector<std::string> expected = {
      "text F/P 2.59374",  "hint F/P (F/P,10%,10) = 2.59374",
      "text P/F 0.38554",  "hint P/F (P/F,10%,10) = 0.38554",
      "text A/P 0.16275",  "hint A/P (A/P,10%,10) = 0.16275",
      "text P/A 6.14457",  "hint P/A (P/A,10%,10) = 6.14457",
      "text A/F 0.06275",  "hint A/F (A/F,10%,10) = 0.06275",
      "text F/A 15.93740", "hint F/A (F/A,10%,10) = 15.93740",
      "text P/G 22.89130", "hint P/G (P/G,10%,10) = 22.89130",
      "text A/G 3.72546",  "hint A/G (A/G,10%,10) = 3.72546",
      "text F/G 59.37420", "hint F/G (F/G,10%,10) = 59.37420"};
  // Comparing whole lists also fails on a missing, extra or repeated call.
  EXPECT_EQ(fields.calls, expected);
}

}  // namespace
}  // namespace app
