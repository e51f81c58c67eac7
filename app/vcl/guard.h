// The error guard: the boundaries where the event loop calls our code.
//
// A C++ exception must never unwind through the toolkit's frames, so every place where Qt calls
// into the program (a change handler, a timer, an event handler) runs its work through one of
// these two:
//
//   vcl::guarded([&] { Edit1Change(this); });    // an error shows the error box; we go on
//   vcl::fatalOnThrow([&] { startHintTimer(); });   // an error shows the fatal box; exit code 1
#pragma once

#include <exception>
#include <utility>

namespace vcl {

// Shows an error that escaped the handling of an event in the error box; the program goes on.
// std::bad_alloc is reported as the pre-made out-of-memory error.
void showException(std::exception_ptr error) noexcept;

// Reports an error raised outside every guard in the fatal error box and ends the program with
// exit code 1.
[[noreturn]] void fatalException(std::exception_ptr error) noexcept;

// Runs `work` and hands whatever it throws to `report`; nothing leaves.
template <class F, class Report>
void runReporting(F&& work, Report report) noexcept {
  try {
    std::forward<F>(work)();
  } catch (...) {
    report(std::current_exception());
  }
}

template <class F>
void guarded(F&& handler) noexcept {
  runReporting(std::forward<F>(handler), showException);
}

template <class F>
void fatalOnThrow(F&& work) noexcept {
  runReporting(std::forward<F>(work), fatalException);
}

}  // namespace vcl
