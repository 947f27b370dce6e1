/*
 * Checks the main window from the outside, through its texts, toolbar actions and lock panes, and
 * then through the view it drives. The caption and lock tests need only a bare CMainFrame, and the
 * picture test needs no window at all. The last test starts a whole view in a FramedView, triggers
 * commands, closes the frame and reads the log afterwards.
 */
#include "app/CMainFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include "ViewFixture.h"
#include "app/CYRALumetApp.h"
#include "app/ToolbarIcons.h"

TEST(CMainFrame, CaptionToolbarAndStatusBar) {
  CMainFrame frame;
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("Ver.1.9.9.1_PW.o3 - YRA-Sentiv"));
  // Read through menuWidget() because menuBar() would create an empty bar when there is none.
  EXPECT_EQ(frame.menuWidget(), nullptr);
  EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("준비"));

  // Separators go in as "|", so one joined string pins the order and the grouping together.
  QStringList tips;
  int separators = 0;
  for (QAction* a : frame.toolBar()->actions()) {
    if (a->isSeparator()) {
      tips << QStringLiteral("|");
      ++separators;
    } else {
      tips << a->toolTip();
      EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
    }
  }
  EXPECT_EQ(
      tips.join(u' '),
      QStringLiteral("Link Unink Inspection Set | View1 View4 View6 View9 View16 View25 View36 "
                     "View49 | Subwindow Review DB Search Search | Help"));
  EXPECT_EQ(separators, 3);
}

TEST(CMainFrame, LockPanesShowOnlyTheKeysThatAreOn) {
  CMainFrame frame;
  std::optional<LockKeyState> keys;
  // The source captures keys by reference, so assigning keys changes what the next refresh reads.
  frame.setLockKeySource([&] { return keys; });
  // An empty pane keeps its place between the bars: caps and scroll on, num off, gives
  // "CAP||SCRL".
  const auto panes = [&] {
    return QStringList{frame.lockIndicator(0)->text(), frame.lockIndicator(1)->text(),
                       frame.lockIndicator(2)->text()}
        .join(u'|');
  };
  const struct {
    std::optional<LockKeyState> keys;
    const char* shown;
  } cases[] = {
      {LockKeyState{true, false, true}, "CAP||SCRL"},
      {LockKeyState{false, true, false}, "|NUM|"},
      {LockKeyState{}, "||"},
      {std::nullopt, "||"},  // unknown keys are never shown as on
  };
  for (const auto& c : cases) {
    keys = c.keys;
    frame.refreshLockIndicators();
    EXPECT_EQ(panes(), QString::fromLatin1(c.shown));
  }
}

TEST(CMainFrame, EveryCommandHasItsOwnPicture) {
  std::vector<QImage> images;
  for (const ToolCommandInfo& info : kToolCommands)
    images.push_back(toolbarImage(info.command, 32));
  // Starting j at i + 1 compares each pair once; images keeps the order of kToolCommands, so an
  // index also finds the tip.
  for (size_t i = 0; i < images.size(); ++i) {
    for (size_t j = i + 1; j < images.size(); ++j) {
      EXPECT_NE(images[i], images[j]) << kToolCommands[i].tip << " / " << kToolCommands[j].tip;
    }
  }
}

TEST(CMainFrame, ToolbarDrivesTheViewAndClosingShutsItDown) {
  FramedView f(ViewFixture::baseSettings());
  ASSERT_TRUE(f.start());
  CMainFrame& frame = f.frame;
  CYRALumetView* view = f.view;
  const EventLog& log = f.log;

  frame.action(ToolCommand::View36)->trigger();
  EXPECT_EQ(view->m_nLayoutCode, 6);
  frame.action(ToolCommand::Link)->trigger();
  EXPECT_NE(view->m_pCheckerClient, nullptr);

  frame.close();
  EXPECT_EQ(g_pMainView, nullptr);
  // Stops here on an empty log, since back() needs at least one entry.
  ASSERT_FALSE(log->entries().isEmpty());
  EXPECT_EQ(log->entries().back(), QStringLiteral("signal 0261 0055aa470000000000"));
}
