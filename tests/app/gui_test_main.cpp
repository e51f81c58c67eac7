// Runs the widget tests inside one QApplication on the offscreen platform. A message box that no
// test asked for fails the test that caused it, instead of waiting for a person to close it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "vcl/message_box.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  vcl::setMessageBoxHook([](const vcl::MessageBoxRequest& box) {
    ADD_FAILURE() << "a message box nobody expected: " << box.text.toStdString();
  });
  return RUN_ALL_TESTS();
}
