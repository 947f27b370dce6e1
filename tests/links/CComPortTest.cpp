// The meter's serial port on one end of a pseudo-terminal pair.
#include "links/CComPort.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "PtyPair.h"
#include "links/MeterLine.h"
#include "platform/MessageService.h"

namespace {

// Points port number 1 at `path` for the life of the object.
struct ComDevice {
  explicit ComDevice(const QString& path) { qputenv("YRALUMET_COM_DEVICE", path.toLocal8Bit()); }
  ~ComDevice() { qunsetenv("YRALUMET_COM_DEVICE"); }
};

}  // namespace

TEST(CComPort, WritesTheMeterLineAtTheLineSettings) {
  PtyPair pty;
  ASSERT_TRUE(pty.ready());
  ComDevice device(pty.programEnd);
  RecordingMessageService messages;

  CComPort port;
  ASSERT_TRUE(port.OpenPort(1));
  EXPECT_TRUE(port.isOpen());
  EXPECT_TRUE(messages.shown.empty());

  QSerialPort meter(pty.deviceEnd);
  ASSERT_TRUE(meter.open(QIODevice::ReadOnly));
  port.WriteText(MeterLine(0, 200.0f));
  port.WriteText(MeterLine(1, -10.0f));
  const QByteArray expected("20 set vout0 5.000\r20 set vout1 -0.250\r");
  EXPECT_EQ(readPty(meter, expected.size()), expected);

  port.ClosePort();
  EXPECT_FALSE(port.isOpen());
  port.WriteText("lost");  // closed: nothing, no failure
}

TEST(CComPort, AMissingDeviceShowsOneMessageAndStaysClosed) {
  QTemporaryDir dir;
  ComDevice device(dir.filePath(QStringLiteral("no-such-tty")));
  RecordingMessageService messages;
  CComPort port;
  EXPECT_FALSE(port.OpenPort(3));
  EXPECT_FALSE(port.isOpen());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("통신포트 오류"));
  port.WriteText("lost");
}

// The device going away while lines are queued once made every queued write
// fail and retry at once, without end, on the window thread. The port closes
// instead, drops what is queued, and stays closed until it is opened again.
TEST(CComPort, ADeviceThatGoesAwayClosesThePortUntilItIsOpenedAgain) {
  auto pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->ready());
  ComDevice device(pty->programEnd);
  RecordingMessageService messages;
  CComPort port;
  ASSERT_TRUE(port.OpenPort(1));
  pty.reset();  // the cable is pulled
  for (int i = 0; i < 50; ++i) port.WriteText(MeterLine(0, 200.0f));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !port.isOpen(); }));
  EXPECT_TRUE(messages.shown.empty());
  port.WriteText("lost");
  EXPECT_FALSE(port.isOpen());

  // The next Link opens the new device.
  PtyPair again;
  ASSERT_TRUE(again.ready());
  ComDevice another(again.programEnd);
  ASSERT_TRUE(port.OpenPort(1));
  QSerialPort meter(again.deviceEnd);
  ASSERT_TRUE(meter.open(QIODevice::ReadOnly));
  port.WriteText(MeterLine(1, -10.0f));
  EXPECT_EQ(readPty(meter, 20), QByteArray("20 set vout1 -0.250\r"));
}
