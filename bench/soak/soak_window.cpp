// A scripted session on the real window: keystrokes of mixed valid and invalid input typed into
// Edit1 and Edit2 on the offscreen platform, long pastes among them, every error box answered
// through the message-box seam. After each keystroke the nine fields and their tooltips are held
// to calc::recalculate of the two texts as the window reads them (or, after an error, to what they
// showed before, with one box more); the heap in use and the resident size are sampled as it goes.
//
//   soak_window [KEYSTROKES] [SEED]      prints a report; exit status 1 when anything was wrong
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "Unit1.h"
#include "calc/errors.h"
#include "calc/recalc.h"
#include "real_window.h"
#include "vcl/message_box.h"

namespace {

struct Memory {
  long rssKiB;
  long heapKiB;
};

Memory memoryNow() {
  const struct mallinfo2 heap = mallinfo2();
  Memory m{0, static_cast<long>((heap.uordblks + heap.hblkhd) / 1024)};
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.rssKiB = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return m;
}

using Shown = std::array<QString, 2 * calc::kFactorCount>;  // nine texts, then nine tooltips

Shown shown(const TForm1& form) {
  const auto fields = form.resultEdits();
  Shown s;
  for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
    s[k] = fields[k]->Text();
    s[calc::kFactorCount + k] = fields[k]->Hint();
  }
  return s;
}

// Texts a user pastes: very long ones, format directives, multi-byte characters.
const std::array<QString, 5> kPastes = {
    QString(100000, QLatin1Char('7')),
    QStringLiteral("2.5") + QString(99997, QLatin1Char(' ')),
    QStringLiteral("%s%n%x").repeated(16667),
    QString::fromUtf8("\xC3\xA9\xE2\x82\xAC").repeated(50000),
    QStringLiteral("12"),
};

class Typist {
 public:
  explicit Typist(unsigned seed) : rng_(seed) {}

  // One keystroke into `edit`; returns a short name for the report of a wrong value. Mostly a
  // whole value for that field, typed over the selected text one key at a time; between values,
  // slips and stray characters, edits, moves, undo and the odd long paste.
  std::string strike(vcl::TEdit* edit, bool isRate) {
    if (!pending_.empty()) {
      const char c = pending_.front();
      pending_.erase(0, 1);
      return key(edit, c);
    }
    if (uniform(0, 9) < 6) {
      pending_ = isRate ? rateWord() : periodsWord();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      return "Ctrl+A";
    }
    const int pick = uniform(0, 999);
    if (pick < (isRate ? 600 : 760)) return key(edit, "0123456789"[uniform(0, 9)]);
    if (pick < 760) return key(edit, '.');
    if (pick < 780) return key(edit, '-');
    if (pick < 790) return key(edit, '+');
    if (pick < 810) return key(edit, "eE"[uniform(0, 1)]);
    if (pick < 815) return key(edit, '$');
    if (pick < 830) return key(edit, "abcfxAF"[uniform(0, 6)]);
    if (pick < 840) return key(edit, ' ');
    if (pick < 845) return key(edit, ",%"[uniform(0, 1)]);
    if (pick < 915) return press(edit, Qt::Key_Backspace, "Backspace");
    if (pick < 930) return press(edit, Qt::Key_Delete, "Delete");
    if (pick < 960) {
      static constexpr Qt::Key kMoves[] = {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right};
      return press(edit, kMoves[uniform(0, 3)], "move");
    }
    if (pick < 985) {
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      return "Ctrl+A";
    }
    if (pick < 998) return press(edit, Qt::Key_Z, "Ctrl+Z", Qt::ControlModifier);
    ++pastes;
    QApplication::clipboard()->setText(kPastes[static_cast<std::size_t>(uniform(0, 4))]);
    QTest::keySequence(edit, QKeySequence::Paste);
    return "paste";
  }

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  long pastes = 0;

 private:
  std::string periodsWord() {
    const int pick = uniform(0, 9);
    if (pick < 6) return std::to_string(uniform(1, 60));
    if (pick < 9) return std::to_string(uniform(1, 1200));
    return std::to_string(uniform(1, 32767));
  }
  std::string rateWord() {
    const int pick = uniform(0, 9);
    std::string w = std::to_string(uniform(0, 30));
    if (pick < 4) w += "." + std::to_string(uniform(0, 99));
    if (pick == 8) w = "-" + w;
    if (pick == 9) w += "e" + std::to_string(uniform(-12, 3));
    return w;
  }
  std::string pending_;

  static std::string key(vcl::TEdit* edit, char c) {
    QTest::keyClick(edit, c);
    return std::string(1, c);
  }
  static std::string press(vcl::TEdit* edit, Qt::Key k, const char* name,
                           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(edit, k, mods);
    return name;
  }
  std::mt19937 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  const long keystrokes = argc > 1 ? std::atol(argv[1]) : 100000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261222u;
  soak::RealWindow window;
  if (!window.active()) {
    std::fprintf(stderr, "soak: the window did not become active\n");
    return 1;
  }

  long boxes = 0;
  QString lastBox;
  vcl::ScopedMessageBoxHook hook([&](const vcl::MessageBoxRequest& r) {
    ++boxes;
    lastBox = r.text;
  });

  Typist typist(seed);
  vcl::TEdit* target = Form1->Edit1;
  Shown before = shown(*Form1);
  long changes = 0, errors = 0, wrong = 0;
  // The first tenth warms the caches (fonts, glyphs, the first long pastes' layouts) up.
  const long warmUp = keystrokes / 10;
  // Memory is compared with both inputs holding the same short texts, typed as a user would:
  // a field that holds a long paste right now lays all of it out, which is no growth.
  auto settledMemory = [&] {
    for (vcl::TEdit* input : {Form1->Edit1, Form1->Edit2}) {
      input->setFocus();
      QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(input, "10");
    }
    QCoreApplication::processEvents();
    before = shown(*Form1);
    // Pages that the allocator keeps after a long text's layout was freed are not in use; they
    // go back to the system first, so that the resident size tells what the window holds.
    malloc_trim(0);
    return memoryNow();
  };
  Memory start{};
  for (long k = 0; k < keystrokes; ++k) {
    if (k == warmUp) start = settledMemory();
    if (typist.uniform(0, 19) == 0) {
      target = target == Form1->Edit1 ? Form1->Edit2 : Form1->Edit1;
      target->setFocus();
    }
    const QString n0 = Form1->Edit1->text(), r0 = Form1->Edit2->text();
    const long boxes0 = boxes;
    const std::string what = typist.strike(target, target == Form1->Edit2);
    const bool changed = Form1->Edit1->text() != n0 || Form1->Edit2->text() != r0;
    const Shown after = shown(*Form1);

    // The expected state after a recalculation of the two texts as the window reads them.
    const std::string nText = Form1->Edit1->Text().toStdString();
    const std::string rateText = Form1->Edit2->Text().toStdString();
    bool recalculated = true;
    std::string expectation;
    bool failed = false;
    try {
      const calc::Recalculation r = calc::recalculate(nText, rateText, ".");
      for (std::size_t f = 0; f < calc::kFactorCount; ++f) {
        recalculated = recalculated && after[f] == QString::fromStdString(r.texts[f]) &&
                       after[calc::kFactorCount + f] == QString::fromStdString(r.hints[f]);
      }
      recalculated = recalculated && boxes == boxes0;
      expectation = "the recalculated values";
    } catch (const calc::Exception& e) {
      failed = true;
      recalculated = after == before && boxes == boxes0 + 1 &&
                     lastBox.startsWith(QString::fromStdString(e.message()));
      expectation = "an error box for \"" + e.message() + "\", fields unchanged";
    }
    // A keystroke that changed no text (a move, or a character typed over the same one) may
    // still be an edit, which recalculates; one that changed a text must recalculate.
    const bool untouched = after == before && boxes == boxes0;
    const bool ok = changed ? recalculated : recalculated || untouched;
    if (changed) {
      ++changes;
      if (failed) ++errors;
    }
    if (!ok && ++wrong <= 10) {
      std::fprintf(stderr, "soak: keystroke %ld (%s) into N [%.40s] rate [%.40s]: expected %s\n", k,
                   what.c_str(), Form1->Edit1->Text().toStdString().c_str(),
                   Form1->Edit2->Text().toStdString().c_str(), expectation.c_str());
    }
    before = after;
    // What the event loop would run between keystrokes: deferred deletions and timers.
    if (k % 64 == 0) QCoreApplication::processEvents();
    if ((k + 1) % 20000 == 0) {
      const Memory m = memoryNow();
      std::printf("soak: %6ld keystrokes, resident %ld KiB, heap in use %ld KiB\n", k + 1, m.rssKiB,
                  m.heapKiB);
      std::fflush(stdout);
    }
  }
  const Memory end = settledMemory();

  // Flat: what the session left in use is no more than a few pastes' worth of text.
  const long heapGrowth = end.heapKiB - start.heapKiB;
  const long rssGrowth = end.rssKiB - start.rssKiB;
  const bool flat = heapGrowth < 1024 && rssGrowth < 8192;
  std::printf(
      "soak: %ld keystrokes (%ld changed an input, %ld error boxes answered, %ld pastes), %ld "
      "wrong\n"
      "soak: memory after %ld keystrokes: resident %ld KiB, heap in use %ld KiB\n"
      "soak: memory at the end:          resident %ld KiB, heap in use %ld KiB (%+ld KiB, %+ld "
      "KiB)\n",
      keystrokes, changes, errors, typist.pastes, wrong, warmUp, start.rssKiB, start.heapKiB,
      end.rssKiB, end.heapKiB, rssGrowth, heapGrowth);
  std::printf("soak: %s\n", wrong == 0 && flat ? "passed" : "FAILED");
  return wrong == 0 && flat ? 0 : 1;
}
