// Starts that the program refuses, plainly and before it touches anything:
// no display, and a settings folder that another copy already runs on.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTcpSocket>

#include "ProcessFixture.h"

using namespace processtest;

namespace {

// Every file of `folder` with its content.
QMap<QString, QByteArray> filesIn(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    out[file.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
  }
  return out;
}

struct Refusal {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QByteArray standardError;
};

Refusal runToItsEnd(const QProcessEnvironment& environment) {
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(YRALUMET_PROGRAM), {});
  Refusal out;
  if (!program.waitForFinished(60000)) {
    program.kill();
    program.waitForFinished();
    return out;
  }
  out.exitCode = program.exitCode();
  out.status = program.exitStatus();
  out.standardError = program.readAllStandardError();
  return out;
}

struct NoDisplayCase {
  const char* name;
  const char* display;   // null: DISPLAY not set
  const char* platform;  // null: QT_QPA_PLATFORM not set
  const char* says;
};

class ProcessWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

using ProcessSecondCopy = ProcessStopTest;

}  // namespace

// One plain line and status 1, instead of Qt's abort; nothing written.
TEST_P(ProcessWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
  const NoDisplayCase& c = GetParam();
  testsupport::ProgramHome home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("YRALUMET_HOME"), home.path());
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  if (c.display) environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
  if (c.platform)
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));

  const Refusal run = runToItsEnd(environment);
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.data();
  EXPECT_TRUE(run.standardError.endsWith('\n'));
  EXPECT_TRUE(run.standardError.contains("no X display")) << run.standardError.data();
  EXPECT_TRUE(run.standardError.contains(c.says)) << run.standardError.data();
  EXPECT_TRUE(filesIn(home.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessWithoutDisplay,
    ::testing::Values(NoDisplayCase{"NotSet", nullptr, nullptr, "DISPLAY is not set"},
                      NoDisplayCase{"NoServer", ":7393", nullptr, "\":7393\" cannot be opened"},
                      NoDisplayCase{"X11Named", nullptr, "xcb", "DISPLAY is not set"}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy runs on the settings folder, its camera in danger and its output on;
// a second copy on the same folder says so, ends with a status that is not 0,
// and neither writes a file there nor reaches the PLC module. The first one
// keeps its servers. Once the first copy has been killed, a copy runs there
// again: the lock went with the process.
TEST_F(ProcessSecondCopy, OnTheSameSettingsFolderRefusesToRun) {
  PlcModule module;
  ASSERT_NE(module.port(), 0);
  usePlcModule(module);
  const testsupport::HeldPort modbusPort, linePort;
  ASSERT_NE(modbusPort.port(), 0);
  ASSERT_NE(linePort.port(), 0);
  // No event recording: the first copy writes no file while the second runs.
  home.write(QStringLiteral("YRALumet.ini"),
             ViewFixture::baseSettings().replace(
                 "SERVER_PORT=0", "SERVER_PORT=" + QByteArray::number(modbusPort.port())) +
                 "AUTOLINK=1\nPLC_USE=1\nPLC_IP=127.0.0.1\nDELAY=0\n[CAM0]\nIP=127.0.0.2\nPORT=" +
                 QByteArray::number(cameras.basePort) +
                 "\nTYPE=80\nDO=" + QByteArray::number(kCoil) + "\n");
  environment.insert(QStringLiteral("YRALUMET_LINE_PORT"), QString::number(linePort.port()));
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));
  const QMap<QString, QByteArray> before = filesIn(home.path());
  const int requests = module.requests();

  const Refusal second = runToItsEnd(environment);
  EXPECT_EQ(second.status, QProcess::NormalExit);
  EXPECT_NE(second.exitCode, 0);
  EXPECT_TRUE(second.standardError.contains("already running on the settings folder " +
                                            QFile::encodeName(home.path())))
      << second.standardError.data();

  // The first copy answers on both its servers and drives the module alone.
  ASSERT_TRUE(waitUntil([&] { return module.requests() >= requests + 2; }, 10000));
  EXPECT_EQ(module.connections(), 1);
  EXPECT_TRUE(module.coil(kCoil));
  for (const quint16 port : {modbusPort.port(), linePort.port()}) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(client.waitForConnected(10000)) << port;
  }
  EXPECT_EQ(filesIn(home.path()), before);
  EXPECT_EQ(app.state(), QProcess::Running);

  app.kill();  // SIGKILL
  ASSERT_TRUE(ended());
  start();
  EXPECT_TRUE(waitUntil([&] { return module.connections() == 2; }, 90000))
      << "a copy after the kill did not run";
}

// On a display the second copy also says so in a box, and ends once the
// operator has answered it.
TEST_F(ProcessSecondCopy, OnADisplayItAlsoSaysSoInABox) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "xdotool is not installed";
  useOwnDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  start();
  ASSERT_TRUE(coilOnAndRecording());

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(program, {});
  ASSERT_TRUE(second.waitForStarted());
  auto xdotool = [&](const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
  };
  // Its box: a window of its own in sight, waiting for the answer.
  QString box;
  ASSERT_TRUE(waitUntil(
      [&] {
        box = xdotool({"search", "--onlyvisible", "--pid", QString::number(second.processId())});
        return !box.isEmpty();
      },
      30000));
  EXPECT_EQ(second.state(), QProcess::Running);
  // Return answers it once it has the keyboard (no window manager gives
  // it by itself), however long a loaded machine takes to get there.
  const bool answered = waitUntil(
      [&] {
        xdotool({"windowfocus", box.section(QLatin1Char('\n'), 0, 0)});
        xdotool({"key", "Return"});
        return second.waitForFinished(1000);
      },
      60000);
  ASSERT_TRUE(answered);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(second.exitCode(), 0);
  EXPECT_EQ(app.state(), QProcess::Running);
}
