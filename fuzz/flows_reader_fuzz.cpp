// The cash-flow list reader on arbitrary text, with any decimal separator: a list whose terms
// cover periods 0 to N in order with no gap, N at most 32767, or one of the reader's errors
// naming its line; the floating-point state as it was. A short list's rates of return are
// counted as well, so that the exact root isolation meets arbitrary amounts.
#include <cstdint>
#include <optional>
#include <string>

#include "calc/errors.h"
#include "calc/flows.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string_view sep = fuzz::separator(in.byte());
  const std::string text(in.rest());
  std::optional<calc::FlowList> list;
  fuzz::keepsFpState(0, fuzz::Inexact::kMayBeRaised, [&] {
    try {
      list = calc::readFlowList(text, sep);
    } catch (const calc::EConvertError& e) {
      fuzz::check(e.message().starts_with("line ") || e.message() == "The list holds no cash flow",
                  "an error that names no line", e.message());
    } catch (const calc::EOverflow& e) {
      fuzz::check(e.message().starts_with("line "), "an overflow that names no line", e.message());
    }
  });
  if (!list) return 0;
  int next = 0;
  for (const calc::FlowTerm& t : list->terms) {
    fuzz::check(t.start == next, "a term that does not follow the one before it", text);
    fuzz::check(t.count >= 1 && (t.count == 1 || t.start >= 1), "a run of no amount or at 0", text);
    next += t.count;
  }
  fuzz::check(!list->terms.empty() && list->lastPeriod == next - 1 &&
                  list->lastPeriod <= calc::kMaxFlowPeriod,
              "a last period that is not the terms' own", text);
  if (list->lastPeriod <= 24) {
    const calc::InternalRates r = calc::internalRates(*list);
    fuzz::check(r.signChanges >= 1 || r.rates.empty(), "a rate of return without a sign change",
                text);
    fuzz::check(r.proof == calc::InternalRates::Proof::kNotProven ||
                    static_cast<int>(r.rates.size()) <= r.signChanges,
                "more rates than Descartes' rule allows", text);
  }
  return 0;
}
