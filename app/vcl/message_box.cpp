// The real message box (a QMessageBox, or a line on standard error where none can be made), the
// test hook that replaces it, and the window thread on which boxes are shown.
#include "vcl/message_box.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vcl {
namespace {

MessageBoxHook& hookSlot() {
  static MessageBoxHook hook;
  return hook;
}

QString escaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'\\') {
      out += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else {
      out += c;
    }
  }
  return out;
}

// A break opportunity that shows nothing.
constexpr QChar kZeroWidthSpace(0x200B);

// `text` with a break opportunity after every character of each run without blanks that is wider
// than `room`: such a run can then wrap at any character, while the rest still wraps at blanks.
QString breakLongRuns(const QString& text, const QFontMetrics& metrics, int room) {
  QString out;
  out.reserve(text.size());
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QString run = text.mid(start, end - start);
    if (metrics.horizontalAdvance(run) > room) {
      for (qsizetype i = 0; i < run.size(); ++i) {
        out += run[i];
        if (!run[i].isHighSurrogate() && i + 1 < run.size()) out += kZeroWidthSpace;
      }
    } else {
      out += run;
    }
    if (end < text.size()) out += text[end];
    start = end + 1;
  }
  return out;
}

// The toolkit's box wraps its text only at blanks, so a longer run without one went off its right
// edge. Once the box has sized itself, such a run is made to wrap anywhere and the box sized and
// centred again.
class Box : public QMessageBox {
 public:
  Box(Icon icon, const QString& caption, const QString& text)
      : QMessageBox(icon, caption, text, QMessageBox::Ok), text_(text) {
    setTextFormat(Qt::PlainText);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const auto* label = findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return;
    const QString broken =
        breakLongRuns(text_, label->fontMetrics(), label->contentsRect().width());
    if (broken == text()) return;
    setText(broken);
    adjustPosition(parentWidget());
  }

 private:
  QString text_;
};

// On X the toolkit gives a window whose title is empty the program's name instead; the title rule
// can make the caption empty, and then the title bar shows nothing.
void showEmptyTitleAsEmpty(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || !window.windowTitle().isEmpty()) return;
  xcb_connection_t* connection = x11->connection();
  const auto atom = [connection](std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  const auto id = static_cast<xcb_window_t>(window.winId());  // made now, with the toolkit's title
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"),
                      atom("UTF8_STRING"), 8, 0, nullptr);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, nullptr);
  xcb_flush(connection);
}

// The program's name, a colon and the box's text, ending in one line feed.
void writeText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fprintf(stderr, "%s: ", program_invocation_short_name);
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  if (!bytes.endsWith('\n')) std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::atomic<Qt::HANDLE> windowThread{nullptr};

}  // namespace

QString describeMessageBox(const MessageBoxRequest& request) {
  QString line = QStringLiteral("message box: caption=");
  if (request.caption) {
    line += QLatin1Char('"') + escaped(*request.caption) + QLatin1Char('"');
  } else {
    line += QStringLiteral("(default)");
  }
  line += request.icon == BoxIcon::kCritical ? QStringLiteral(" icon=critical")
                                             : QStringLiteral(" icon=none");
  line += QStringLiteral(" buttons=ok");
  if (request.systemModal) line += QStringLiteral(" system-modal");
  line += QStringLiteral(" text=\"") + escaped(request.text) + QLatin1Char('"');
  return line;
}

void setWindowThread() { windowThread = QThread::currentThreadId(); }

bool onWindowThread() {
  // Without a display connection of ours (a test's own QApplication) every thread counts.
  const Qt::HANDLE window = windowThread.load();
  return window == nullptr || window == QThread::currentThreadId();
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook previous = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return previous;
}

void messageBox(const MessageBoxRequest& request) {
  if (const MessageBoxHook& hook = hookSlot()) {
    hook(request);
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !onWindowThread()) {
    // Without a connection to the display (a box asked for before it was opened), or on one of
    // the toolkit's own threads, where no window may be made, the text can only go to standard
    // error.
    writeText(request.text);
    return;
  }
  Box box(request.icon == BoxIcon::kCritical ? QMessageBox::Critical : QMessageBox::NoIcon,
          request.caption.value_or(QString()), request.text);
  box.setWindowModality(Qt::ApplicationModal);
  if (request.systemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  showEmptyTitleAsEmpty(box);
  box.exec();
}

}  // namespace vcl
