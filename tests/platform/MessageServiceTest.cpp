/*
 * Checks that message boxes can be answered by a recorder, and that jobs given to postToUi wait
 * for the UI thread's event loop.
 */
#include "platform/MessageService.h"
#include "platform/UiHandoff.h"

#include <gtest/gtest.h>
#include <thread>

#include "TestSupport.h"

TEST(MessageService, RecorderKeepsTextsAndGivesChosenAnswers) {
  RecordingMessageService rec;
  rec.answers = {MsgAnswer::No};
  EXPECT_EQ(messageBox("지울까요?", "", MsgButtons::YesNo), MsgAnswer::No);
  // The one prepared answer is used up, so this question gets Yes.
  EXPECT_EQ(messageBox("second", "", MsgButtons::YesNo), MsgAnswer::Yes);
  ASSERT_EQ(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0].text, QString::fromUtf8("지울까요?"));
}

TEST(UiHandoff, AWorkerJobRunsOnTheUiThread) {
  const std::thread::id ui = std::this_thread::get_id();
  std::thread::id ranOn;
  bool ran = false;
  std::thread worker([&] { postToUi([&] { ranOn = std::this_thread::get_id(); ran = true; }); });
  worker.join();
  EXPECT_FALSE(ran);  // queued, not run on the worker
  // The job runs only while this thread processes events, which waitUntil does.
  ASSERT_TRUE(testsupport::waitUntil([&] { return ran; }));
  EXPECT_EQ(ranOn, ui);
}

TEST(UiHandoff, JobIsDroppedWhenItsContextIsGone) {
  bool ran = false;
  auto* context = new QObject;
  postToUi(context, [&] { ran = true; });
  // Deleted before any event is processed, so the job is still queued.
  delete context;
  testsupport::pump(30);
  EXPECT_FALSE(ran);
}
