// Reading the decimal separator: the locale variables, compiled locales and odd decimal points.
#include "calc/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/numeric_locale.h"

namespace calc {
namespace {

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

  // A new directory of the test's own with the locale that `compile` puts into it; empty when
  // that fails (the sources or localedef are missing).
  static std::optional<std::filesystem::path> compiledInto(
      const std::function<bool(const std::filesystem::path&)>& compile) {
    char pattern[] = "/tmp/factors-locale-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::nullopt;
    const std::filesystem::path dir(pattern);
    if (compile(dir)) return dir;
    std::filesystem::remove_all(dir);
    return std::nullopt;
  }

  // A locale "point.UTF-8" whose decimal point is `symbol`.
  static std::optional<std::filesystem::path> compileDecimalPoint(const std::string& symbol) {
    return compiledInto(
        [&](const auto& dir) { return test_support::compileDecimalPointLocale(dir, symbol); });
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LocaleEnvironment, TheCLocaleGivesAPoint) {
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(readDecimalSeparator(), ".");
}

TEST_F(LocaleEnvironment, NoLocaleSetGivesAPoint) { EXPECT_EQ(readDecimalSeparator(), "."); }

TEST_F(LocaleEnvironment, ALocaleThatCannotBeOpenedGivesAPoint) {
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(readDecimalSeparator(), ".");
}

struct CompiledCase {
  const char* source;
  const char* separator;
  const char* variable;
};

class CompiledLocaleTest : public LocaleEnvironment,
                           public ::testing::WithParamInterface<CompiledCase> {};

TEST_P(CompiledLocaleTest, GivesTheFirstCharacterOfTheDecimalPoint) {
  const auto& c = GetParam();
  const test_support::SystemLocale locale(c.source);
  if (!locale.compiled()) GTEST_SKIP() << "cannot compile the locale " << c.source;
  setenv("LOCPATH", locale.dir().c_str(), 1);
  setenv(c.variable, (std::string(c.source) + ".UTF-8").c_str(), 1);
  const std::string globalBefore = std::setlocale(LC_ALL, nullptr);

  EXPECT_EQ(readDecimalSeparator(), c.separator);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), globalBefore);  // the process's locale is untouched
}

INSTANTIATE_TEST_SUITE_P(Sources, CompiledLocaleTest,
                         ::testing::Values(CompiledCase{"de_DE", ",", "LC_ALL"},
                                           CompiledCase{"de_DE", ",", "LC_NUMERIC"},
                                           CompiledCase{"de_DE", ",", "LANG"},
                                           CompiledCase{"ps_AF", "\xD9\xAB", "LC_ALL"}),
                         [](const auto& info) {
                           return test_support::caseName(info.param.source, info.param.variable);
                         });  // U+066B, two bytes

struct PointCase {
  const char* name;
  const char* symbol;     // the locale source's decimal point
  const char* separator;  // what the read gives

  friend void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }
};

class DecimalPointTest : public LocaleEnvironment,
                         public ::testing::WithParamInterface<PointCase> {};

// A separator that would split a number over two fields or lines of a batch line falls back.
TEST_P(DecimalPointTest, ALineBreakingSeparatorFallsBackToThePoint) {
  const auto& c = GetParam();
  const auto dir = compileDecimalPoint(c.symbol);
  if (!dir) GTEST_SKIP() << "localedef is missing";
  setenv("LOCPATH", dir->c_str(), 1);
  setenv("LC_ALL", "point.UTF-8", 1);
  EXPECT_EQ(readDecimalSeparator(), c.separator);
  std::filesystem::remove_all(*dir);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, DecimalPointTest,
    ::testing::Values(
        PointCase{"Comma", "<U002C>", ","},  // the compiled locale is read at all
        PointCase{"MiddleDot", "<U00B7>", "\xC2\xB7"}, PointCase{"Tab", "<U0009>", "."},
        PointCase{"LineFeed", "<U000A>", "."}, PointCase{"CarriageReturn", "<U000D>", "."},
        PointCase{"VerticalTab", "<U000B>", "."}, PointCase{"FormFeed", "<U000C>", "."},
        PointCase{"RecordSeparator", "<U001E>", "."}, PointCase{"Escape", "<U001B>", "."},
        PointCase{"Delete", "<U007F>", "."}, PointCase{"NextLine", "<U0085>", "."},
        PointCase{"C1Csi", "<U009B>", "."}, PointCase{"LineSeparator", "<U2028>", "."},
        PointCase{"ParagraphSeparator", "<U2029>", "."}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule on its own, as the batch entry for Node applies it to the decimal point that its host
// reads: including what no compiled UTF-8 locale can give, an empty point and a lone high byte.
TEST(SeparatorOfDecimalPoint, TakesTheFirstCharacterThatKeepsALineWhole) {
  const std::pair<std::string, std::string> cases[] = {{",", ","},
                                                       {".", "."},
                                                       {"\xD9\xAB", "\xD9\xAB"},
                                                       {",.", ","},
                                                       {"\xC2\xB7x", "\xC2\xB7"},
                                                       {"", "."},
                                                       {"\xAB", "."},
                                                       {"\xD9", "."},
                                                       {"\t", "."},
                                                       {"\n", "."},
                                                       {"\x7F", "."},
                                                       {"\xC2\x85", "."},
                                                       {"\xE2\x80\xA8", "."},
                                                       {"\xE2\x80\xA9", "."}};
  for (const auto& [point, separator] : cases) {
    EXPECT_EQ(separatorOfDecimalPoint(point), separator) << testing::PrintToString(point);
  }
}

}  // namespace
}  // namespace calc
