#include "vcl/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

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

void writeLine(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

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
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    // Without a connection to the display (a box asked for before it was opened) the text can
    // only go to standard error.
    writeLine(describeMessageBox(request));
    return;
  }
  QMessageBox box(request.icon == BoxIcon::kCritical ? QMessageBox::Critical : QMessageBox::NoIcon,
                  request.caption.value_or(QString()), request.text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (request.systemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace vcl
