// Shows the real error box of an application titled from argv[1] on the X display and writes on
// standard error what the window system holds as the box's title:
//
//   x11_box_probe /usr/bin/.hidden
//   -> windowTitle="" _NET_WM_NAME="" WM_NAME=""
#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "shown_box.h"
#include "vcl/application.h"
#include "vcl/display.h"
#include "vcl/guard.h"

namespace {

// The value comes back in quotes, so a property that is set but empty reads "" and stays distinct
// from the bare (none) and (no atom).
std::string property(xcb_connection_t* connection, xcb_window_t window, std::string_view name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (atom == nullptr) return "(no atom)";
  // The length counts four-byte units, so at most 4096 bytes are read; the first 0 keeps the
  // property on the window.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr);
  std::free(atom);
  // An unset property still gets a reply, with no type. Freeing a null reply is harmless.
  if (reply == nullptr || reply->type == XCB_ATOM_NONE) {
    std::free(reply);
    return "(none)";
  }
  // The bytes carry no terminating zero, so the length bounds the copy, which must be made before
  // the reply is freed.
  const std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return '"' + value + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  vcl::DisplayConnection display(argc, argv);
  const vcl::TApplication application(QString::fromLocal8Bit(argv[1]));
  // The first function blocks in the modal box; the second runs meanwhile from the poll timer,
  // while the native window still exists.
  app_test::lookAtShownBox(
      [] { vcl::guarded([] { throw calc::EConvertError("'x' is not a valid integer value"); }); },
      [](QMessageBox& box) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr) {
          std::fprintf(stderr, "not on X\n");
          std::exit(3);
        }
        xcb_connection_t* connection = x11->connection();
        const auto window = static_cast<xcb_window_t>(box.winId());
        std::fprintf(stderr, "windowTitle=\"%s\" _NET_WM_NAME=%s WM_NAME=%s\n",
                     box.windowTitle().toUtf8().constData(),
                     property(connection, window, "_NET_WM_NAME").c_str(),
                     property(connection, window, "WM_NAME").c_str());
      });
  return 0;
}
