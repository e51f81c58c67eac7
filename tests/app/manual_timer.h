// The tooltip delay on a clock that a test runs by hand, instead of waiting for real time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "calc/errors.h"
#include "vcl/hint.h"
#include "vcl/resource_errors.h"

namespace app_test {

struct ManualClock {
  std::chrono::milliseconds now{0};
  std::optional<std::chrono::milliseconds> due;
  std::function<void()> elapsed;
  bool noTimersLeft = false;  // starting the timer then fails as it does without a timer left

  void advance(std::chrono::milliseconds by) {
    now += by;
    if (due && now >= *due) {
      due.reset();
      auto f = std::move(elapsed);
      f();
    }
  }
};

class ManualTimer final : public vcl::HintTimer {
 public:
  explicit ManualTimer(ManualClock& clock) : clock_(clock) {}
  void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override {
    if (clock_.noTimersLeft) throw calc::EOutOfResources(vcl::kNotEnoughTimers);
    clock_.due = clock_.now + delay;
    clock_.elapsed = std::move(elapsed);
  }
  void stop() override { clock_.due.reset(); }

 private:
  ManualClock& clock_;
};

}  // namespace app_test
