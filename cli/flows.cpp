// The cash-flow form: the analysis of calc/flows.h written as shown work or as CSV rows.
#include "cli/flows.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "calc/errors.h"
#include "calc/factors.h"
#include "calc/format.h"
#include "calc/recalc.h"
#include "calc/short_string.h"
#include "cli/batch.h"
#include "cli/escape.h"

namespace cli {
namespace {

// The rates of the options, read before the list.
struct Rates {
  // An empty optional means that the option was not given, and the output that depends on it is
  // then left out. `finance` and `reinvest` must be filled as a pair, because run() tests only
  // `finance` before it dereferences both.
  std::optional<calc::Real48> rate, finance, reinvest;
  std::string rateText, financeText, reinvestText;  // as the tooltips repeat them
};

// Runs before the list is read in the text and stream forms of writeFlows, so a bad rate text is
// reported ahead of a bad entry, and no input is consumed for it.
Rates readRates(const FlowOptions& o, std::string_view sep) {
  Rates r;
  // Leaves `to` and `shown` as they are when the option is absent, which is how an optional rate
  // stays empty.
  auto read = [&](const std::optional<std::string>& text, std::optional<calc::Real48>& to,
                  std::string& shown) {
    if (!text) return;
    // Cut first, then parsed, so the text repeated in the output holds exactly the characters that
    // were read for the value.
    shown = std::string(calc::cutToChars(*text, calc::kMaxShortString));
    to = calc::rateFromText(shown, sep);
  };
  read(o.rateText, r.rate, r.rateText);
  // One rate E is the case F = R of the two-rate form: it is copied to both sides, and
  // externalRate() needs no second path. `errText` takes precedence here if the finance and
  // reinvestment texts are set as well.
  if (o.errText) {
    read(o.errText, r.finance, r.financeText);
    r.reinvest = r.finance;
    r.reinvestText = r.financeText;
  } else {
    read(o.financeText, r.finance, r.financeText);
    read(o.reinvestText, r.reinvest, r.reinvestText);
  }
  return r;
}

std::string factorText(calc::Real48 v, std::string_view sep) {
  return calc::formatFixed(calc::load(v), calc::kDisplayPrecision, calc::kDisplayDigits, sep);
}

// "(P/F,10%,6)" as the tooltips write a factor.
std::string notation(calc::Factor f, std::string_view rateText, int n) {
  // The enumerator serves as the index, so the order of kFactorNames has to match that of
  // calc::Factor. solveCommand in cli/options.cpp relies on the same order in the other direction.
  return "(" + std::string(calc::kFactorNames[static_cast<std::size_t>(f)]) + "," +
         std::string(rateText) + "%," + std::to_string(n) + ")";
}

// A field of a CSV row: quoted when it holds a comma (a decimal comma), as CSV does.
std::string csvField(const std::string& text) {
  // With a decimal comma, 2501,31 becomes "2501,31" in quotes and stays one column. Line breaks
  // are not looked for: the fields that run() passes are figures and fixed words, not texts of the
  // input.
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Builds the whole output in `out_` and hands it over as one string. It keeps references to the
// list, the options and the rates, which must outlive it; writeFlows uses it as a temporary within
// one statement. run() is meant for one call per object, since a second would append to the same
// text.
class Writer {
 public:
  Writer(const calc::FlowList& list, const FlowOptions& options, const Rates& rates,
         std::string_view sep, bool terminal)
      : list_(list), options_(options), rates_(rates), sep_(sep), terminal_(terminal) {}

  std::string run() {
    // Every figure is computed before a line is written, so a failure writes nothing.
    std::optional<calc::Worths> worths;
    // The outer optional says whether --rate was given, the inner one whether the discounted
    // amounts ever pay back. Outer empty writes no line at all; outer set with inner empty writes
    // "never".
    std::optional<std::optional<int>> discounted;
    if (rates_.rate) {
      worths = calc::worths(list_, *rates_.rate);
    }
    const calc::InternalRates irr = calc::internalRates(list_);
    std::optional<calc::ExternalRate> err;
    if (rates_.finance) err = calc::externalRate(list_, *rates_.finance, *rates_.reinvest);
    const std::optional<int> payback = calc::payback(list_);
    if (rates_.rate) discounted = calc::discountedPayback(list_, *rates_.rate);

    // The CSV rows repeat no text of the input, only computed figures and fixed words, so this
    // branch needs no escaping by shown().
    if (options_.csv) {
      if (worths) {
        row({"PW", shortest(worths->pw)});
        row({"FW", shortest(worths->fw)});
        row({"AW", shortest(worths->aw)});
      }
      // Both ways of proof, by sign changes and by isolation, are "proven" here; the shown work
      // tells them apart.
      row({"IRR count", std::to_string(irr.rates.size()),
           irr.proof == calc::InternalRates::Proof::kNotProven ? "not proven" : "proven"});
      for (const calc::InternalRate& r : irr.rates) {
        const std::string text = calc::shortestText(r.rate, sep_);
        switch (r.kind) {
          case calc::InternalRate::Kind::kCrossing:
            row({"IRR", text});
            break;
          case calc::InternalRate::Kind::kEvenMultiplicity:
            row({"IRR", text, "double"});
            break;
          case calc::InternalRate::Kind::kBeyondRange:
            row({"IRR", "beyond", text});
            break;
        }
      }
      // A search without a result writes no ERR row. The shown work has a line for each of those
      // outcomes instead.
      if (err && err->solution.outcome == calc::SolveOutcome::kFound) {
        row({"ERR", calc::shortestText(err->solution.rate, sep_)});
      }
      row({"payback", payback ? std::to_string(*payback) : "never"});
      if (discounted) {
        row({"discounted payback", *discounted ? std::to_string(**discounted) : "never"});
      }
      return out_.str();
    }

    if (worths) writeWorths(*worths);
    writeRates(irr);
    if (err) writeExternal(*err);
    out_ << "payback: " << (payback ? "period " + std::to_string(*payback) : "never") << '\n';
    if (discounted) {
      out_ << "discounted payback at " << shown(rates_.rateText)
           << "%: " << (*discounted ? "period " + std::to_string(**discounted) : "never") << '\n';
    }
    return out_.str();
  }

 private:
  std::string shortest(calc::Real48 v) const { return calc::shortestText(v, sep_); }
  std::string money(calc::Real48 v) const {
    return calc::formatFixed(calc::load(v), kMoneyPrecision, options_.decimals, sep_);
  }
  // Escapes only for a terminal; a pipe or a file gets the bytes as they were given.
  std::string shown(std::string_view text) const {
    return terminal_ ? escapeControls(text) : std::string(text);
  }

  void row(std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out_ << ',';
      out_ << csvField(f);
      first = false;
    }
    out_ << '\n';
  }

  // A three-line block: the expression, the values, the result, the later lines under the "=".
  void block(const std::string& head, const std::string& expression, const std::string& values,
             const std::string& result) {
    // Counted in characters, not bytes, so a multi-byte character in the rate text does not push
    // the later "=" signs to the right. "PW(10%)" gives seven spaces.
    const std::string indent(calc::charCount(head), ' ');
    out_ << head << " = " << expression << '\n';
    out_ << indent << " = " << values << '\n';
    out_ << indent << " = " << result << '\n';
  }

  // Grows `expression` and `values` side by side, term by term, so that each factor in the
  // notation has its number at the same place in the line below.
  void writeWorths(const calc::Worths& w) {
    const std::string rate = shown(rates_.rateText);
    // The factor values as the window shows them; they are computed here only for the text,
    // after the worths themselves have succeeded, so none of them can fail.
    std::string expression, values;
    bool first = true;
    for (const calc::FlowTerm& t : list_.terms) {
      std::string amount = shown(t.text);
      std::string joint = " + ";
      // The sign of a later amount turns into the operator: -500 after another term reads " -
      // 500", not " + -500". The first amount has no operator before it and keeps its sign.
      // `joint` is chosen before the sign is erased, as it depends on it.
      if (!first && (amount.starts_with('-') || amount.starts_with('+'))) {
        joint = amount.starts_with('-') ? " - " : " + ";
        amount.erase(0, 1);
        while (amount.starts_with(' ')) amount.erase(0, 1);
      }
      if (!first) {
        expression += joint;
        values += joint;
      }
      first = false;
      expression += amount;
      values += amount;
      // An amount at period 0 is already a present worth and takes no factor.
      if (t.count == 1 && t.start == 0) continue;
      if (t.count == 1) {
        expression += " " + notation(calc::Factor::kPF, rate, t.start);
        values += " x " + factorText(factor(t.start, calc::Factor::kPF), sep_);
        continue;
      }
      // P/A gives the worth of the run one period before its first amount. A run of 5 that starts
      // at period 3 is thus worth its P/A at period 2, and P/F with N = 2 brings it to period 0. A
      // run that starts at period 1 needs P/A alone.
      expression += " " + notation(calc::Factor::kPA, rate, t.count);
      values += " x " + factorText(factor(t.count, calc::Factor::kPA), sep_);
      if (t.start > 1) {
        expression += notation(calc::Factor::kPF, rate, t.start - 1);
        values += " x " + factorText(factor(t.start - 1, calc::Factor::kPF), sep_);
      }
    }
    const int n = list_.lastPeriod;
    // The results come from the computed worths, not from multiplying the rounded figures printed
    // above them, so a reader who multiplies those by hand may get slightly different last digits.
    block("PW(" + rate + "%)", expression, values, money(w.pw));
    block("FW(" + rate + "%)", "PW " + notation(calc::Factor::kFP, rate, n),
          money(w.pw) + " x " + factorText(factor(n, calc::Factor::kFP), sep_), money(w.fw));
    block("AW(" + rate + "%)", "PW " + notation(calc::Factor::kAP, rate, n),
          money(w.pw) + " x " + factorText(factor(n, calc::Factor::kAP), sep_), money(w.aw));
  }

  // A factor the shown work needs, from one walk of the compounding loop over every N the work
  // names (in ascending order), made on the first call.
  calc::Real48 factor(int n, calc::Factor f) {
    if (factors_.empty()) {
      // This list has to cover every N that writeWorths asks for, under the same conditions on
      // count and start, since at() below throws for a missing one. For -10000, 3000*5, 2000 it
      // collects 6, 5 and 6, which sorting and removing duplicates turn into 5 and 6. The last
      // period is always in it, so the map is not empty after the first call.
      std::vector<int> needed = {list_.lastPeriod};
      for (const calc::FlowTerm& t : list_.terms) {
        if (t.count > 1) needed.push_back(t.count);
        if (t.count > 1 && t.start > 1) needed.push_back(t.start - 1);
        if (t.count == 1 && t.start > 0) needed.push_back(t.start);
      }
      std::sort(needed.begin(), needed.end());
      needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
      // The rate is present here: factor() is reached only through writeWorths, which run() calls
      // only when --rate was given.
      calc::Compounding loop(*rates_.rate);
      for (int k : needed) {
        loop.advanceTo(static_cast<std::int16_t>(k));
        factors_.emplace(k, loop.factors());
      }
    }
    return factors_.at(n)[f];
  }

  // An empty value stands for a rate at which no PW is available, which is kept apart from a PW of
  // zero.
  std::string pwText(const std::optional<calc::Real48>& pw) const {
    if (!pw) return "no PW";
    if (pw->isZero()) return "PW = 0";
    return calc::load(*pw) < 0 ? "PW < 0" : "PW > 0";
  }

  void writeRates(const calc::InternalRates& irr) {
    const std::size_t k = irr.rates.size();
    const std::string changes =
        "the amounts change sign " +
        (irr.signChanges == 1 ? std::string("once") : std::to_string(irr.signChanges) + " times");
    out_ << "IRR: ";
    switch (irr.proof) {
      case calc::InternalRates::Proof::kSignChanges:
        // With no sign change there is no root and with one there is exactly one, so the count
        // needs no search to prove it.
        out_ << (k == 0 ? "none" : "1") << ", proven: "
             << (irr.signChanges == 0 ? "the amounts never change sign" : "one sign change")
             << '\n';
        break;
      case calc::InternalRates::Proof::kIsolation:
        out_ << (k == 0 ? "none" : std::to_string(k)) << ", proven by exact root isolation ("
             << changes << ")\n";
        break;
      case calc::InternalRates::Proof::kNotProven:
        // `k` is printed as a number even when it is 0, because "none" would claim more than a
        // scan can show.
        out_ << k << " found by a scan of the rates, the count not proven (" << changes
             << "; the exact root isolation was too costly)\n";
        break;
    }
    for (const calc::InternalRate& r : irr.rates) {
      const std::string rate = calc::shortestText(r.rate, sep_);
      switch (r.kind) {
        case calc::InternalRate::Kind::kCrossing:
          // When PW is exactly zero at the rate, the signs around it add nothing. Otherwise the
          // rate is only the nearest representable one, and the signs of PW below, at and above it
          // show where the crossing lies.
          if (r.pwAt && r.pwAt->isZero()) {
            out_ << "  " << rate << "%  (PW = 0 there)\n";
          } else {
            out_ << "  " << rate << "%  (" << pwText(r.pwBelow) << " at "
                 << calc::shortestText(r.below, sep_) << "%, " << pwText(r.pwAt) << " at " << rate
                 << "%, " << pwText(r.pwAbove) << " at " << calc::shortestText(r.above, sep_)
                 << "%)\n";
          }
          break;
        case calc::InternalRate::Kind::kEvenMultiplicity:
          out_ << "  " << rate
               << "%  (a root of even multiplicity: PW touches 0 without changing sign)\n";
          break;
        case calc::InternalRate::Kind::kBeyondRange:
          out_ << "  " << rate << "%  (beyond the rates at which the calculator computes PW)\n";
          break;
      }
    }
    if (k > 1) out_ << "Several IRRs: judge this series by its external rate (--err E).\n";
  }

  void writeExternal(const calc::ExternalRate& e) {
    // parseCommandLine refuses --err together with --mirr, so the presence of the finance text is
    // enough to tell the two forms apart. For --err the stored finance text is E itself.
    const bool mirr = options_.financeText.has_value();
    const std::string name =
        mirr ? "MIRR(" + shown(rates_.financeText) + "%, " + shown(rates_.reinvestText) + "%)"
             : "ERR(" + shown(rates_.financeText) + "%)";
    const int n = list_.lastPeriod;
    switch (e.solution.outcome) {
      case calc::SolveOutcome::kFound: {
        const std::string rate = calc::shortestText(e.solution.rate, sep_);
        out_ << name << " = " << rate << "%: "
             << calc::factorTooltip(calc::Factor::kFP, std::to_string(n), rate,
                                    factorText(e.solution.value, sep_))
             << ", FW of the positives " << money(e.fwPositive) << " / PW of the negatives "
             << money(e.pwNegative) << '\n';
        if (!e.solution.unique) out_ << "not unique\n";
        break;
      }
      // Both outcomes get the same sentence; the distinction between them is not passed on here.
      case calc::SolveOutcome::kNotReached:
      case calc::SolveOutcome::kOnlyNearZero:
        out_ << name
             << ": no rate gives F/P = FW of the positives / |PW of the negatives| at N = " << n
             << '\n';
        break;
      case calc::SolveOutcome::kFailsEverywhere:
        out_ << name << ": no rate gives results at N = " << n << '\n';
        break;
    }
  }

  const calc::FlowList& list_;
  const FlowOptions& options_;
  const Rates& rates_;
  std::string_view sep_;
  bool terminal_;
  std::ostringstream out_;
  std::map<int, calc::FactorSet> factors_;
};

// Cuts the input into lines itself, chunk by chunk, carrying an unfinished line over in `line`. A
// line split between two chunks therefore reaches the reader whole.
calc::FlowList readStream(std::istream& in, std::string_view sep) {
  calc::FlowListReader reader(sep);
  std::streambuf& source = *in.rdbuf();
  std::string line;
  std::vector<char> chunk(1 << 16);
  bool pending = false;
  for (;;) {
    std::streamsize got;
    try {
      // Read from the buffer directly: istream::read would catch an exception of the buffer and
      // only set badbit, and the error code for the message would be lost.
      got = source.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    } catch (const std::ios_base::failure& e) {
      throw InputError("cannot read the input: " + e.code().message());
    }
    if (got <= 0) break;
    std::string_view rest(chunk.data(), static_cast<std::size_t>(got));
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      // A line past the limit is cut one byte over it: the reader refuses it by its length.
      const std::size_t room = calc::kMaxFlowLineBytes + 1 - line.size();
      // `line` never grows beyond the limit plus one byte, so the unsigned subtraction for `room`
      // cannot wrap, and at `room` 0 nothing more is appended.
      line.append(piece.substr(0, std::min(room, piece.size())));
      pending = true;
      if (end == std::string_view::npos) {
        // An overlong line is handed over without waiting for its end, so an input that never
        // sends a newline is refused early instead of being read on.
        if (line.size() > calc::kMaxFlowLineBytes) reader.addLine(line);
        break;
      }
      reader.addLine(line);
      line.clear();
      pending = false;
      rest.remove_prefix(end + 1);
    }
  }
  // A last line without a newline still counts as an entry. After a final newline `pending` is
  // false, and no extra empty line is added.
  if (pending) reader.addLine(line);
  return reader.finish();
}

}  // namespace

void writeFlows(std::ostream& out, const calc::FlowList& list, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal) {
  const Rates rates = readRates(options, decimalSeparator);
  // run() returns the complete text before the insertion starts, so an exception from it leaves
  // `out` untouched.
  out << Writer(list, options, rates, decimalSeparator, forTerminal).run();
}

void writeFlows(std::ostream& out, std::string_view listText, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal) {
  const Rates rates = readRates(options, decimalSeparator);
  const calc::FlowList list = calc::readFlowList(listText, decimalSeparator);
  out << Writer(list, options, rates, decimalSeparator, forTerminal).run();
}

void writeFlows(std::ostream& out, std::istream& in, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal) {
  // The rates come first here too: with standard input as the list, a bad rate fails at once
  // instead of after the whole input has arrived.
  const Rates rates = readRates(options, decimalSeparator);
  const calc::FlowList list = readStream(in, decimalSeparator);
  out << Writer(list, options, rates, decimalSeparator, forTerminal).run();
}

}  // namespace cli
