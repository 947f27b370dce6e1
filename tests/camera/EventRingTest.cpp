#include "camera/EventRing.h"

#include <gtest/gtest.h>

#include <climits>

#include "RecorderFixtures.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EventRingTest : public ::testing::Test {
 protected:
  void write(int camera = 3) {
    WriteEventLog(camera, QStringLiteral("가열로 4"), QStringLiteral("20261217"),
                  QStringLiteral("101500"), QStringLiteral("/rec/20261217/CAM4/EVENT/101500"), 2,
                  85.7f);
  }
  QString savedCount() const { return profileString(scope.view.m_strIniPath, u"SET", u"EVENTCNT"); }
  QStringList sections() const { return IniFile(scope.view.m_strEventPath).sections(); }

  ViewScope scope;
};

TEST_F(EventRingTest, EntryKeysInOrderWithTheirForms) {
  scope.home.write("Event.ini", "[EVENT5]\nCAM=9\nNOTE=kept\n");
  scope.view.m_nEventCnt = 5;
  write();
  QFile ring(scope.view.m_strEventPath);
  ASSERT_TRUE(ring.open(QIODevice::ReadOnly));
  // Keys of an older entry that this one does not overwrite stay.
  EXPECT_EQ(QString::fromUtf8(ring.readAll()),
            "[EVENT5]\nCAM=3\nNOTE=kept\nNAME=가열로 4\nDATE=20261217\nTIME=101500\n"
            "PATH=/rec/20261217/CAM4/EVENT/101500\nROI=2\nTEMP=85.7\n");
  EXPECT_EQ(savedCount(), "6");
  EXPECT_EQ(scope.view.m_nEventCnt, 6);
}

// Entry 99 saves 100 and moves the position to 0; the next goes to section 0.
TEST_F(EventRingTest, RingWrapsFrom99ToZero) {
  scope.view.m_nEventCnt = 98;
  write(1);
  EXPECT_EQ(savedCount(), "99");
  write(2);
  EXPECT_EQ(savedCount(), "100");
  EXPECT_EQ(scope.view.m_nEventCnt, 0);
  write(3);
  EXPECT_EQ(savedCount(), "1");
  EXPECT_EQ(scope.view.m_nEventCnt, 1);
  const IniFile ring(scope.view.m_strEventPath);
  EXPECT_EQ(ring.value(u"EVENT98", u"CAM"), "1");
  EXPECT_EQ(ring.value(u"EVENT99", u"CAM"), "2");
  EXPECT_EQ(ring.value(u"EVENT0", u"CAM"), "3");
}

// A stored position of 100 (a settings file saved with a full ring) or any
// other value outside the ring writes section 0, never "EVENT100" or "EVENT-1".
TEST_F(EventRingTest, PositionOutsideTheRingWritesSectionZero) {
  for (const int stored : {100, 101, 250, INT_MAX, -1, INT_MIN}) {
    SCOPED_TRACE(stored);
    QFile::remove(scope.view.m_strEventPath);
    scope.view.m_nEventCnt = stored;
    write();
    EXPECT_EQ(sections(), QStringList{"EVENT0"});
    EXPECT_EQ(savedCount(), "1");
    EXPECT_EQ(scope.view.m_nEventCnt, 1);
  }
}

TEST_F(EventRingTest, NothingIsWrittenWhileNoEntryIsPending) {
  TestUnit t(0);
  EXPECT_FALSE(t.tick());
  EXPECT_FALSE(QFile::exists(scope.view.m_strEventPath));
  EXPECT_FALSE(QFile::exists(scope.view.m_strIniPath));
  EXPECT_EQ(scope.view.m_nEventCnt, 0);
}

// One byte in neither encoding makes the ring unreadable as a whole: it is
// never written over, the position stays (the next entry takes the place),
// and the operator gets a notice once, naming the file, until an entry is
// saved again; a new fault brings another.
TEST_F(EventRingTest, AnUnreadableRingIsNeverWrittenOverAndTheOperatorIsToldOnce) {
  RecordingMessageService messages;
  const QByteArray damaged = "[EVENT0]\nCAM=1\nNAME=\xFF\n";
  scope.home.write("Event.ini", damaged);
  scope.view.m_nEventCnt = 1;
  write();
  write();
  EXPECT_TRUE(messages.notices.empty()) << "a notice from within the tick";
  ViewScope::drainUi();

  EXPECT_EQ(fileBytes(scope.view.m_strEventPath), damaged);
  EXPECT_EQ(scope.view.m_nEventCnt, 1);
  EXPECT_EQ(savedCount(), "");
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(messages.notices.size(), 1u);
  EXPECT_EQ(messages.notices[0].topic, eventring::kNoticeTopic);
  EXPECT_TRUE(messages.notices[0].fault);
  EXPECT_EQ(messages.notices[0].text, eventring::notSavedText(1, scope.view.m_strEventPath));
  EXPECT_TRUE(messages.notices[0].text.contains(scope.view.m_strEventPath));

  scope.home.write("Event.ini", "[EVENT0]\nCAM=1\n");
  write();
  EXPECT_EQ(IniFile(scope.view.m_strEventPath).value(u"EVENT1", u"CAM"), "3");
  EXPECT_EQ(scope.view.m_nEventCnt, 2);
  EXPECT_EQ(savedCount(), "2");

  scope.home.write("Event.ini", damaged);
  write();
  ViewScope::drainUi();
  EXPECT_EQ(messages.notices.size(), 2u);
  EXPECT_EQ(fileBytes(scope.view.m_strEventPath), damaged);
}

// The settings file that keeps the position does not take it: the entry is in
// the ring and listed for this run, and the operator is told once, in the
// event list's row, that the position was not saved, naming that file, and
// what follows from it, in the settings' language; not that the event list
// was lost. A ring that cannot be read later brings its own text into the
// same row.
TEST_F(EventRingTest, APositionTheSettingsFileDoesNotTakeIsToldAsThatNotAsALostList) {
  for (const int language : {0, 1}) {
    SCOPED_TRACE(language);
    RecordingMessageService messages;
    const QByteArray damaged = "[SET]\nEVENTCNT=4\nPOS=\xFF\n";
    scope.home.write("YRALumet.ini", damaged);
    QFile::remove(scope.view.m_strEventPath);
    scope.view.m_strEventRingFaultTold.clear();
    scope.view.m_nLang = language;
    scope.view.m_nEventCnt = 4;
    write();
    write();
    ViewScope::drainUi();

    EXPECT_EQ(fileBytes(scope.view.m_strIniPath), damaged);
    EXPECT_EQ(sections(), QStringList({"EVENT4", "EVENT5"}));
    EXPECT_EQ(scope.view.m_nEventCnt, 6);
    ASSERT_EQ(messages.notices.size(), 1u);
    const Notice& told = messages.notices[0];
    EXPECT_EQ(told.topic, eventring::kNoticeTopic);
    EXPECT_TRUE(told.fault);
    EXPECT_EQ(told.language, language);
    EXPECT_EQ(told.text, eventring::positionNotSavedText(language, scope.view.m_strIniPath));
    EXPECT_TRUE(told.text.contains(scope.view.m_strIniPath));
    EXPECT_NE(told.text, eventring::notSavedText(language, scope.view.m_strIniPath));
    if (language == 0) {
      EXPECT_FALSE(told.text.contains("event list was not saved")) << told.text.toStdString();
      for (const char* says : {"position of the next entry", "next start", "overwrite"})
        EXPECT_TRUE(told.text.contains(QLatin1String(says))) << says;
    }

    scope.home.write("Event.ini", "[EVENT0]\nNAME=\xFF\n");
    write();
    ViewScope::drainUi();
    ASSERT_EQ(messages.notices.size(), 2u);
    EXPECT_EQ(messages.notices[1].topic, eventring::kNoticeTopic);
    EXPECT_EQ(messages.notices[1].text,
              eventring::notSavedText(language, scope.view.m_strEventPath));
  }
}

TEST_F(EventRingTest, WithoutAViewNothingIsWritten) {
  g_pViewRecord = nullptr;
  write();
  g_pViewRecord = &scope.view;
  EXPECT_FALSE(QFile::exists(scope.view.m_strEventPath));
}

}  // namespace
