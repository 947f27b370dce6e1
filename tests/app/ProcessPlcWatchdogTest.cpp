// The PLC watchdog of the running program, in real seconds.
#include <gtest/gtest.h>
#include <modbus.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "ProcessFixture.h"
#include "links/CoilWriteFrame.h"

using namespace processtest;

using ProcessPlcWatchdog = ProcessStopTest;

// The module resets its connection while the camera is in danger and SCADA
// polls the Modbus server once a second: the polls say nothing about the
// PLC, so after its watchdog's 31 silent seconds the connection is rebuilt
// and the camera's output is on again. Real seconds of the running program.
TEST_F(ProcessPlcWatchdog, APlcThatResetsItsConnectionIsReconnectedWhileScadaPolls) {
  PlcModule module;
  ASSERT_NE(module.port(), 0);
  environment.insert(QStringLiteral("YRALUMET_PLC_PORT"), QString::number(module.port()));
  const testsupport::HeldPort scadaPort;  // the Modbus server's, kept from other programs
  ASSERT_NE(scadaPort.port(), 0);
  home.write(QStringLiteral("YRALumet.ini"),
             settings(cameras.basePort)
                 .replace("SERVER_PORT=0", "SERVER_PORT=" + QByteArray::number(scadaPort.port())));
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));

  // SCADA on a thread of its own (libmodbus blocks), joined however the test
  // ends. A loaded machine may take its time to answer: a reply is waited
  // for far longer than the program takes.
  struct Scada {
    std::atomic<bool> polling{true};
    std::atomic<int> answered{0};
    std::thread thread;
    ~Scada() {
      polling = false;
      if (thread.joinable()) thread.join();
    }
  } scada;
  scada.thread = std::thread([&scada, port = scadaPort.port()] {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 1);  // the camera, index 0
    modbus_set_response_timeout(ctx, 5, 0);
    if (modbus_connect(ctx) == 0) {
      while (scada.polling) {
        uint16_t value = 0;
        if (modbus_read_registers(ctx, 0, 1, &value) == 1) ++scada.answered;
        for (int k = 0; k < 20 && scada.polling; ++k) QThread::msleep(50);
      }
    }
    modbus_close(ctx);
    modbus_free(ctx);
  });
  ASSERT_TRUE(waitUntil([&] { return scada.answered > 0; }, 10000));

  module.resetConnection();
  const auto resetAt = std::chrono::steady_clock::now();
  const QByteArray on = CoilWriteFrame(kCoil, true);
  const bool back = waitUntil(
      [&] {
        for (const PlcModule::Frame& frame : module.frames())
          if (frame.connection == 2 && frame.bytes == on) return true;
        return false;
      },
      60000);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - resetAt).count();
  const int polls = scada.answered;
  app.terminate();
  ASSERT_TRUE(ended());
  ASSERT_TRUE(back);
  RecordProperty("seconds_to_output_on_again", QString::number(seconds, 'f', 1).toStdString());
  EXPECT_GE(seconds, 29.0);
  EXPECT_LE(seconds, 35.0);
  EXPECT_GE(polls, 25);  // SCADA was served the whole time
  EXPECT_EQ(module.connections(), 2);
}

// The watchdog in the running program, in real seconds: only the module's
// answer is its sign of life. A module that reads every frame and answers
// none (its Modbus task hung while its system still takes what is sent) is
// rebuilt 31 seconds after its connection was made.
TEST_F(ProcessPlcWatchdog, ASilentPlcModuleIsRebuilt31SecondsAfterItsConnectionWasMade) {
  PlcModule::Options silent;
  silent.answers = false;
  PlcModule module(silent);
  ASSERT_NE(module.port(), 0);
  usePlcModule(module);
  start();
  ASSERT_TRUE(waitUntil([&] { return module.connections() == 1; }, 60000));
  const auto madeAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return module.connections() == 2; }, 60000));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - madeAt).count();
  const int closes = module.closes();  // the old connection, ended by the program
  app.terminate();
  ASSERT_TRUE(ended());
  RecordProperty("seconds_to_rebuild", QString::number(seconds, 'f', 1).toStdString());
  EXPECT_GE(seconds, 29.0);
  EXPECT_LE(seconds, 36.0);
  EXPECT_EQ(closes, 1);
}

// A module that answers every frame keeps its one connection, and the camera
// in danger its output, well past the watchdog's 31 seconds: 45 s here, and
// as long as YRALUMET_PLC_KEEP_SECONDS says for a longer run.
TEST_F(ProcessPlcWatchdog, AnAnsweringPlcModuleKeepsItsOneConnection) {
  bool given = false;
  const int keepSeconds = qEnvironmentVariableIntValue("YRALUMET_PLC_KEEP_SECONDS", &given);
  const int seconds = given && keepSeconds > 0 ? keepSeconds : 45;
  PlcModule module;
  ASSERT_NE(module.port(), 0);
  usePlcModule(module);
  start();
  ASSERT_TRUE(waitUntil([&] { return module.coil(kCoil); }, 90000));
  const int requestsBefore = module.requests();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    testsupport::pump(1000);
    ASSERT_EQ(module.connections(), 1);
    ASSERT_TRUE(module.coil(kCoil));
  }
  const int requests = module.requests() - requestsBefore;
  app.terminate();
  ASSERT_TRUE(ended());
  RecordProperty("seconds_kept", seconds);
  RecordProperty("requests_answered", requests);
  EXPECT_GE(requests, seconds - 2);  // the output, every second
  EXPECT_EQ(module.connections(), 1);
}
