/*
 * Gives fuzz targets a process in which Qt code runs without a screen or a user.
 * LLVMFuzzerInitialize() sets up the application and a message service that answers by itself;
 * targets then use the scratch files, the input splitter and RunUnitPasses() for each input.
 */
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
  // Answers at once, with Yes wherever Yes is offered, so no input blocks on a dialog.
  MsgAnswer show(const QString&, const QString&, MsgButtons buttons, MsgIcon) override {
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes
                                                                             : MsgAnswer::Ok;
  }
  void notify(const Notice&) override {}
};

}  // namespace

void StartApplication() {
  if (QCoreApplication::instance()) return;
  // A platform chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so they must outlive this call.
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Lives as long as the process: libFuzzer ends it with exit().
  new QApplication(argc, argv);
  static SilentMessages silent;
  setMessageService(&silent);
}

const QString& ScratchFolder() {
  // Created at first use and shared by later inputs; the static owner removes the folder at normal
  // exit.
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
  // Truncating matters because names are reused: a shorter input must not keep the tail of a
  // longer one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

void SplitAt(const QByteArray& input, const QByteArray& separator, QByteArray& before,
             QByteArray& after) {
  // Splits at the first match: "a|b|c" at "|" gives "a" and "b|c". Without a match everything goes
  // to before.
  const qsizetype at = input.indexOf(separator);
  before = at < 0 ? input : input.left(at);
  after = at < 0 ? QByteArray() : input.mid(at + separator.size());
}

void RunUnitPasses(CDlgLive& unit) {
  CameraLink* link = unit.m_pLink;
  if (!link) return;
  link->ProcessFrame();
  // Called directly, so the pass runs on the calling thread, after the frame has been processed.
  unit.LiveThreadProc();
}

}  // namespace fuzzsupport

// Every target starts the same way; what a target keeps for the process it
// makes at its first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartApplication();
  return 0;
}
