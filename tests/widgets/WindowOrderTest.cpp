#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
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
TEST(WindowModal, ADialogOfABlockedWindowGoesOverTheRunningOne) {
  QWidget main;
  main.show();
  QDialog settings(&main), box(&main);
  QWidget* boxOwner = nullptr;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      boxOwner = box.parentWidget();
      box.reject();
    });
    runWindowModal(box);
    settings.reject();
  });
  runWindowModal(settings);
  EXPECT_EQ(boxOwner, &settings);
  EXPECT_EQ(box.parentWidget(), &main);
}

namespace {

// A key typed into `field` as its window would deliver it.
void type(QLineEdit& field, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(&field, &press);
  QApplication::sendEvent(&field, &release);
}

}  // namespace

// A dialog blocks the window that opened it and nothing else: that window
// takes no keys while every other window of
// the program (the alarm popups, the second window) answers on; once the
// dialog is closed its window answers again. Nested, the inner dialog blocks
// the outer one, which blocks its window.
TEST(WindowModal, ADialogBlocksTheWindowThatOpenedItOnly) {
  QWidget main, second;
  auto* mainField = new QLineEdit(&main);
  auto* secondField = new QLineEdit(&second);
  main.show();
  second.show();
  QDialog dialog(&main);
  auto* dialogField = new QLineEdit(&dialog);
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    type(*mainField, QStringLiteral("m"));
    type(*secondField, QStringLiteral("s"));
    type(*dialogField, QStringLiteral("d"));
    EXPECT_EQ(mainField->text(), QString());
    EXPECT_EQ(secondField->text(), QStringLiteral("s"));
    EXPECT_EQ(dialogField->text(), QStringLiteral("d"));

    QDialog nested(&dialog);
    QTimer::singleShot(0, [&] {
      type(*dialogField, QStringLiteral("x"));
      EXPECT_EQ(dialogField->text(), QStringLiteral("d"));
      nested.reject();
    });
    runWindowModal(nested);
    type(*dialogField, QStringLiteral("e"));
    EXPECT_EQ(dialogField->text(), QStringLiteral("de"));
    dialog.reject();
  });
  runWindowModal(dialog);
  EXPECT_TRUE(ran);
  type(*mainField, QStringLiteral("m"));
  EXPECT_EQ(mainField->text(), QStringLiteral("m"));
}
