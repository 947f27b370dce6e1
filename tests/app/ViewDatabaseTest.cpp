// The main view's database link with stand-in cameras and a PostgreSQL server
// of the test's own: the minute tick, the popup's row, Link, shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QThread>

#include "../camera/UnitFixtures.h"
#include "PgServer.h"
#include "ViewFixture.h"
#include "app/CDlgInfo.h"
#include "app/InfoPanelField.h"
#include "camera/CDlgLive.h"
#include "links/DatabaseWorker.h"
#include "platform/SecretBox.h"

using testsupport::PgServer;
using testsupport::waitUntil;

namespace {

constexpr int kCameras = 3;

class ViewDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = PgServer::unavailableReason();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    hadDriver_ = qEnvironmentVariableIsSet("YRALUMET_ODBC_DRIVER");
    previousDriver_ = qgetenv("YRALUMET_ODBC_DRIVER");
    qputenv("YRALUMET_ODBC_DRIVER", PgServer::kOdbcDriver);
    ASSERT_TRUE(cameras.make(QList<SimCameraType>(kCameras, SimCameraType::T80x60), 15));
    // A plain 25-degree view: only a camera given a low level alarms.
    for (int k = 0; k < kCameras; ++k) cameras.camera(k).scene().setHotSpot(false);
  }
  void TearDown() override {
    fixture.reset();
    CDlgLive::setDatabaseTickMs(CDlgLive::kDatabaseTickMs);
    if (hadDriver_)
      qputenv("YRALUMET_ODBC_DRIVER", previousDriver_);
    else
      qunsetenv("YRALUMET_ODBC_DRIVER");
  }

  // Cameras 0 to 2 on the stand-ins, linked at start-up, each with ROI 1
  // over the 25-degree background; camera `alarming` warns above 20 degrees.
  CYRALumetView& startView(int use, int alarming = -1) {
    fixture = std::make_unique<ViewFixture>(ViewFixture::baseSettings());
    const QString keyFile = secret::keyFileIn(fixture->home.path());
    QByteArray ini =
        ViewFixture::baseSettings() + "AUTOLINK=1\n[DB]\nUSE=" + QByteArray::number(use) +
        "\nIP=127.0.0.1\nPORT=" + QByteArray::number(server.port()) + "\nID=" + PgServer::kUser +
        "\nPW=" + secret::protect(QString::fromLatin1(PgServer::kPassword), keyFile).toLatin1() +
        "\n";
    QByteArray rois;
    for (int k = 0; k < kCameras; ++k) {
      ini += "[CAM" + QByteArray::number(k) +
             "]\nIP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) + "\nTYPE=80\n";
      rois += "[CAM" + QByteArray::number(k) + "]\nENABLE_0=1\nSX_0=2\nSY_0=2\nEX_0=30\nEY_0=30\n";
      if (k == alarming) rois += "LV1_0=20\n";
    }
    fixture->home.write(QStringLiteral("YRALumet.ini"), ini);
    fixture->home.write(QStringLiteral("YRALumetRoi.ini"), rois);
    EXPECT_TRUE(fixture->start());
    return *fixture->view;
  }

  QString dbField() const { return fixture->view->m_pDlgInfo->databaseField()->caption(); }

  int sessions() { return server.sessionsOf(QString::fromLatin1(PgServer::kUser)); }
  // Rows per camera index 0 to kCameras - 1.
  std::vector<int> rowsPerCamera() {
    std::vector<int> n(kCameras, 0);
    for (const QString& row : server.query(
             QStringLiteral("SELECT CamNo, count(*) FROM TB_TEMPERATURE GROUP BY CamNo"))) {
      const QStringList f = row.split(QLatin1Char('|'));
      const int camera = f.value(0).toInt();
      if (camera >= 0 && camera < kCameras) n[size_t(camera)] = f.value(1).toInt();
    }
    return n;
  }

  PgServer server;
  unittest::StandIns cameras;
  std::unique_ptr<ViewFixture> fixture;

 private:
  bool hadDriver_ = false;
  QByteArray previousDriver_;
};

}  // namespace

TEST_F(ViewDatabase, WithUseOffNothingConnectsAndTheFieldKeepsItsDash) {
  CYRALumetView& v = startView(0);
  v.LinkAll();
  testsupport::pump(300);
  EXPECT_EQ(v.database(), nullptr);
  EXPECT_EQ(v.m_Db.m_bConnected, 0);
  EXPECT_EQ(dbField(), QStringLiteral("-"));
  EXPECT_EQ(sessions(), 0);
}

// The minute is shortened to 1.5 s here through the units' test hook; the
// tick itself is the one the application runs.
TEST_F(ViewDatabase, EveryLinkedCameraHasItsRowEachMinuteAndRelinkKeepsOneSession) {
  CDlgLive::setDatabaseTickMs(1500);
  CYRALumetView& v = startView(1);
  ASSERT_TRUE(waitUntil([&] { return v.m_Db.m_bConnected == 1; }, 20000));
  EXPECT_EQ(dbField(), QStringLiteral("LINK"));
  ASSERT_TRUE(waitUntil(
      [&] {
        for (int n : rowsPerCamera())
          if (n < 1) return false;
        return true;
      },
      20000));

  // Link opens a new connection in place of the old one: a new server
  // process, and still one.
  const QString user = QString::fromLatin1(PgServer::kUser);
  const QStringList first = server.sessionPidsOf(user);
  ASSERT_EQ(first.size(), 1);
  v.LinkAll();
  QStringList now;
  ASSERT_TRUE(waitUntil(
      [&] {
        now = server.sessionPidsOf(user);
        return now.size() == 1 && now != first;
      },
      10000))
      << now.join(QLatin1Char(' ')).toStdString();
  const std::vector<int> before = rowsPerCamera();
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::vector<int> now = rowsPerCamera();
        for (int k = 0; k < kCameras; ++k)
          if (now[size_t(k)] <= before[size_t(k)]) return false;
        return true;
      },
      20000));
  EXPECT_EQ(v.database()->counts().failed, 0u);

  // Shutdown closes the connection.
  fixture.reset();
  EXPECT_TRUE(waitUntil([&] { return sessions() == 0; }, 10000)) << sessions();
}

TEST_F(ViewDatabase, ARaisedPopupAddsTheAlarmingCamerasRow) {
  // The minute tick stays a minute: any row is the popup's.
  CYRALumetView& v = startView(1, 1);
  ASSERT_TRUE(waitUntil([&] { return v.m_Db.m_bConnected == 1; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return v.m_pLive[1]->m_bPopupShown == 1; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return rowsPerCamera()[1] == 1; }, 10000));
  testsupport::pump(500);
  EXPECT_EQ(rowsPerCamera(), (std::vector<int>{0, 1, 0}));
}

TEST_F(ViewDatabase, AFrozenServerLeavesTheWindowThreadRunning) {
  CDlgLive::setDatabaseTickMs(500);
  CYRALumetView& v = startView(1);
  ASSERT_TRUE(waitUntil([&] { return v.m_Db.m_bConnected == 1; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return v.database()->counts().written >= kCameras; }, 20000));

  server.freeze();
  std::atomic<bool> thawed{false};
  std::thread guard([&] {
    for (int i = 0; i < 400 && !thawed; ++i) QThread::msleep(50);
    if (!thawed.exchange(true)) server.thaw();
  });
  // Link, ticks, drawing and the units' passes go on while the database
  // thread waits on the server; rows pile up behind it.
  v.LinkAll();
  const unsigned long passes = v.m_pLive[0]->workerPasses();
  const bool ranWhileFrozen =
      waitUntil(
          [&] {
            return thawed || (v.database()->counts().waiting >= 2 * kCameras &&
                              v.m_pLive[0]->workerPasses() > passes + 20);
          },
          15000) &&
      !thawed.exchange(true);
  if (ranWhileFrozen) server.thaw();
  guard.join();
  EXPECT_TRUE(ranWhileFrozen);

  // Thawed, the waiting rows go in.
  const unsigned long written = v.database()->counts().written;
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto n = v.database()->counts();
        return n.written >= written + 2 * kCameras;
      },
      20000));
  EXPECT_EQ(v.m_Db.m_bConnected, 1);
}
