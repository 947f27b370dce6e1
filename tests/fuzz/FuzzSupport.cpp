#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "platform/MessageService.h"

namespace fuzzsupport {

namespace {

class SilentMessages : public MessageService {
 public:
  MsgAnswer show(const QString&, const QString&, MsgButtons buttons, MsgIcon) override {
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                             : MsgAnswer::Ok;
  }
};

}  // namespace

void StartApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Lives as long as the process: libFuzzer ends it with exit().
  new QApplication(argc, argv);
  static SilentMessages silent;
  setMessageService(&silent);
}

const QString& ScratchFolder() {
  static const std::unique_ptr<QTemporaryDir> folder = [] {
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    if (!dir->isValid()) qFatal("no scratch folder");
    return dir;
  }();
  static const QString path = folder->path();
  return path;
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchFolder() + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

void SplitAt(const QByteArray& input, const QByteArray& separator, QByteArray& before,
             QByteArray& after) {
  const qsizetype at = input.indexOf(separator);
  before = at < 0 ? input : input.left(at);
  after = at < 0 ? QByteArray() : input.mid(at + separator.size());
}

namespace {

constexpr int kRecordBytes = 164;
constexpr int kRecordsPerDatagram = 12;

void putWord(QByteArray& d, int at, int value) {
  d[at] = char((value >> 8) & 0xFF);
  d[at + 1] = char(value & 0xFF);
}

}  // namespace

int FrameDatagramCount(int width, int height) {
  if (width == 80 && height == 60) return 60 / kRecordsPerDatagram;
  if (width == 160 && height == 120) return 240 / kRecordsPerDatagram;
  return 144;
}

QByteArray FrameDatagram(int width, int height, int index, int raw) {
  if (FrameDatagramCount(width, height) == 144) {
    // Two rows after an 8-byte header; the first datagram (k == last) starts the frame.
    QByteArray d(12 + 2 * 772, '\0');
    const int k = 144 - index;
    d[6] = char(k);
    d[7] = char(144);
    for (int r = 0; r < 2; ++r) {
      const int row = 288 - 2 * k + r;
      for (int x = 0; x < 384; ++x) putWord(d, 12 + r * 772 + 2 * x, raw + row + x);
    }
    return d;
  }
  // Twelve records of one line (80x60) or one half line (160x120: slot
  // line + 60 x segment) each.
  const bool medium = width == 160;
  QByteArray d(kRecordBytes * kRecordsPerDatagram, '\0');
  const int firstSlot = index * kRecordsPerDatagram;
  d[0] = char(medium ? firstSlot / 60 : 0);
  d[1] = char(medium ? firstSlot % 60 : firstSlot);
  putWord(d, 2, 27318 + 2500);  // sensor at 25 degrees
  for (int k = 0; k < kRecordsPerDatagram; ++k) {
    const int slot = firstSlot + k;
    for (int x = 0; x < 80; ++x) putWord(d, k * kRecordBytes + 4 + 2 * x, raw + slot + x);
  }
  return d;
}

void RunUnitPasses(CDlgLive& unit) {
  CameraLink* link = unit.m_pLink;
  if (!link) return;
  link->ProcessFrame();
  unit.LiveThreadProc();
}

}  // namespace fuzzsupport

// Every target starts the same way; what a target keeps for the process it
// makes at its first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartApplication();
  return 0;
}
