#pragma once

// The fixture of the suites that need a real X screen with a window manager
// (named *OnX, run by scripts/x-screen under each manager it offers):
// skipped off X, and every failure says under which manager it came.

#include <gtest/gtest.h>

#include "XScreen.h"

class OnX : public testing::Test {
 protected:
  void SetUp() override {
    if (!xscreen::onX())
      GTEST_SKIP() << "needs an X screen with a window manager (scripts/x-screen)";
  }

 private:
  testing::ScopedTrace manager_{__FILE__, __LINE__,
                                "window manager: " + xscreen::windowManager().toStdString()};
};
