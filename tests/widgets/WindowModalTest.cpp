#include "widgets/WindowModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "TestSupport.h"

using testsupport::waitUntil;

// One dialog of the program at a time. While one runs, a command of another
// window that would open a dialog finds it running and brings it forward,
// keyboard and all; a window of the running dialog, and a dialog nested in
// it, open their own. Once it is closed, commands open theirs again.
TEST(WindowModal, ACommandOfAnotherWindowBringsTheRunningDialogForward) {
  QWidget main, second;
  main.show();
  second.show();
  QDialog dialog(&main);
  auto* field = new QLineEdit(&dialog);
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    EXPECT_EQ(runningDialog(), &dialog);
    second.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return second.isActiveWindow(); }));
    EXPECT_TRUE(forwardRunningDialog(&second));
    EXPECT_TRUE(waitUntil([&] { return dialog.isActiveWindow(); }));
    EXPECT_FALSE(forwardRunningDialog(field));

    QDialog nested(&dialog);
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(runningDialog(), &nested);
      EXPECT_FALSE(forwardRunningDialog(&nested));
      EXPECT_TRUE(forwardRunningDialog(&second));
      nested.reject();
    });
    runWindowModal(nested);
    EXPECT_EQ(runningDialog(), &dialog);
    dialog.reject();
  });
  runWindowModal(dialog);
  EXPECT_TRUE(ran);
  EXPECT_EQ(runningDialog(), nullptr);
  EXPECT_FALSE(forwardRunningDialog(&second));
}

// A dialog whose window a running dialog blocks (a box raised for the main
// window while the settings run over it) goes over the running dialog, the
// window it belongs to now, and takes its own owner back when it closes.
// While it runs it shares the alarm popups' stay-on-top layer.
TEST(WindowModal, ADialogOfABlockedWindowGoesOverTheRunningOne) {
  QWidget main;
  main.show();
  QDialog settings(&main), box(&main);
  QWidget* boxOwner = nullptr;
  bool onTop = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      boxOwner = box.parentWidget();
      onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box.reject();
    });
    runWindowModal(box);
    settings.reject();
  });
  runWindowModal(settings);
  EXPECT_EQ(boxOwner, &settings);
  EXPECT_TRUE(onTop);
  EXPECT_EQ(box.parentWidget(), &main);
  EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
