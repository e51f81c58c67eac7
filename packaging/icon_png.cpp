// Writes the program's icon, kept as a 16-colour XPM for the window, as the PNG file that the
// desktop's icon theme wants.
//
//   icon_png mainicon.xpm factors.png
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_png INPUT.xpm OUTPUT.png\n");
    return 2;
  }
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "icon_png: cannot convert %s\n", argv[1]);
    return 1;
  }
  return 0;
}
