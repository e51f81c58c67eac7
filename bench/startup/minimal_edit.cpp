// The baseline of the start-up measurement: the least Qt Widgets program with a window, one line
// edit and nothing else.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLineEdit edit;
  edit.setWindowTitle(QStringLiteral("minimal"));
  edit.show();
  return app.exec();
}
