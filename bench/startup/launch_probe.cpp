// Starts a program on the X display and reports, on one line, the milliseconds from launch until
// its first top-level window is mapped and the program's peak resident memory in KiB:
//
//   launch_probe ./factors        ->  "startup_ms=83.4 maxrss_kib=61234"
//
// The program is ended with SIGTERM a settle time after the map, so that its first paint counts
// towards the peak; it must not map a window of its own before the measured one.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kGiveUp = std::chrono::seconds(30);

int fail(const char* what) {
  std::fprintf(stderr, "launch_probe: %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: launch_probe PROGRAM [ARGS...]");
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(conn)) return fail("cannot open the display");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  // Without a window manager every top-level window is a child of the root: watching the root's
  // substructure sees each one mapped.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(conn);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) return fail("fork failed");
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("launch_probe: exec");
    _exit(127);
  }

  double startupMs = -1;
  pollfd pfd{xcb_get_file_descriptor(conn), POLLIN, 0};
  while (startupMs < 0 && Clock::now() - start < kGiveUp) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(conn),
                                                                     &std::free);
    if (!event) {
      if (xcb_connection_has_error(conn)) break;
      poll(&pfd, 1, 50);
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) return fail("the program ended unmapped");
      continue;
    }
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    if (map->override_redirect) continue;  // pop-ups, not the main window
    startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  if (startupMs < 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return fail("no window was mapped");
  }

  usleep(static_cast<useconds_t>(std::chrono::microseconds(kSettle).count()));
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return fail("wait failed");
  std::printf("startup_ms=%.1f maxrss_kib=%ld\n", startupMs, usage.ru_maxrss);
  xcb_disconnect(conn);
  return 0;
}
