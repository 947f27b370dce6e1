// The database link of the running program against a PostgreSQL server that
// hangs, in real minutes.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>

#include "ProcessFixture.h"

using namespace processtest;

namespace {

// Eight cameras that never alarm, each giving its row once a minute.
class ProcessDatabaseFreeze : public ProcessStopWithFrozenDatabase {
 protected:
  static constexpr int kCameras = 8;

  void SetUp() override {
    bool given = false;
    freezeSeconds = qEnvironmentVariableIntValue("YRALUMET_DB_FREEZE_SECONDS", &given);
    if (!given || freezeSeconds <= 0)
      GTEST_SKIP() << "a run of minutes: YRALUMET_DB_FREEZE_SECONDS=100 runs it";
    ProcessStopWithFrozenDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(cameras.make(QList<SimCameraType>(kCameras, SimCameraType::T80x60), 15));
    QByteArray ini = ViewFixture::baseSettings() + "AUTOLINK=1\nSHIFT_END=8\n";
    QByteArray rois;  // one each, far above the scene: a row each minute, and no alarm
    for (int k = 0; k < kCameras; ++k) {
      cameras.camera(k).scene().setHotSpot(false);
      cameras.camera(k).scene().setBackground(25.0f);
      const QByteArray section = "[CAM" + QByteArray::number(k) + "]\n";
      ini += section + "IP=127.0.0.2\nPORT=" + QByteArray::number(cameras.basePort + k) +
             "\nTYPE=80\n";
      rois += section +
              "ENABLE_0=1\nMODE_0=0\nLV1_0=900.0\nLV2_0=950.0\nSX_0=0\nSY_0=0\nEX_0=80\nEY_0=60\n";
    }
    home.write(QStringLiteral("YRALumet.ini"), ini + databaseSettings());
    home.write(QStringLiteral("YRALumetRoi.ini"), rois);
    channels = QProcess::SeparateChannels;
  }

  int rows() {
    const QStringList n = server.query(QStringLiteral("SELECT count(*) FROM TB_TEMPERATURE"));
    return n.isEmpty() ? -1 : n.first().toInt();
  }
  QString serverClock() {
    const QStringList now = server.query(QStringLiteral("SELECT clock_timestamp()"));
    return now.isEmpty() ? QString() : now.first();
  }

  int freezeSeconds = 0;
};

}  // namespace

// The server hangs (SIGSTOP) from 5 s before a minute's rows for
// YRALUMET_DB_FREEZE_SECONDS: the first of those rows is in the driver's
// hands when it does, and the rest wait. They all go late. When the server
// answers, the row in hand is rolled back, not written, so no camera has two
// rows written in that time (that row and its camera's next one), and the
// count of rows dropped as late is the whole minute, the row in hand with
// them.
TEST_F(ProcessDatabaseFreeze, NoCameraHasTwoRowsFromAServerThatHungAndTheRowInHandIsCountedLate) {
  ASSERT_FALSE(server
                   .query(QStringLiteral("ALTER TABLE TB_TEMPERATURE ADD COLUMN arrived "
                                         "timestamptz DEFAULT clock_timestamp(); SELECT 1"))
                   .isEmpty())
      << server.error().toStdString();
  start();
  ASSERT_TRUE(waitUntil([&] { return rows() >= kCameras; }, 150000));
  const auto firstMinute = std::chrono::steady_clock::now();
  testsupport::pump(55000);
  const QString frozeAt = serverClock();
  ASSERT_EQ(rows(), kCameras);  // the next minute's rows are still to come
  server.freeze();
  const auto frozen = std::chrono::steady_clock::now();
  testsupport::pump(freezeSeconds * 1000);
  server.thaw();
  const QString thawedAt = serverClock();
  testsupport::pump(10000);

  // The rows that reached the table from the freeze to 5 s after the thaw, by camera.
  const QStringList perCamera = server.query(
      QStringLiteral("SELECT CamNo, count(*) FROM TB_TEMPERATURE WHERE arrived >= '%1' AND "
                     "arrived < timestamptz '%2' + interval '5 seconds' GROUP BY CamNo ORDER BY "
                     "CamNo")
          .arg(frozeAt, thawedAt));
  app.terminate();
  ASSERT_TRUE(ended());
  const QString errors = QString::fromLocal8Bit(app.readAllStandardError());

  int mostPerCamera = 0;
  for (const QString& row : perCamera)
    mostPerCamera = std::max(mostPerCamera, row.section('|', 1).toInt());
  // The program's own count, in its last line about late rows: "(N in all)".
  int lateInAll = 0;
  QStringList lateLines;
  const QRegularExpression inAll(QStringLiteral("database: .* \\((\\d+) in all\\)"));
  for (auto it = inAll.globalMatch(errors); it.hasNext();) {
    const QRegularExpressionMatch line = it.next();
    lateLines << line.captured(0);
    lateInAll = line.captured(1).toInt();
  }

  RecordProperty("freeze_seconds", freezeSeconds);
  RecordProperty(
      "froze_seconds_after_first_rows",
      int(std::chrono::duration_cast<std::chrono::seconds>(frozen - firstMinute).count()));
  RecordProperty("rows_per_camera_in_the_freeze", perCamera.join(QLatin1Char(' ')).toStdString());
  RecordProperty("late_in_all", lateInAll);
  RecordProperty("late_lines", lateLines.join(QStringLiteral(" / ")).toStdString());
  EXPECT_EQ(mostPerCamera, 1) << perCamera.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(perCamera.size(), kCameras);  // the next minute's row of each, once it answered
  EXPECT_EQ(lateInAll, kCameras) << errors.toStdString();
}
