#include "platform/ProcessLog.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <iostream>

#include <unistd.h>

#include "platform/LogStreamBuf.h"
#include "platform/LogWriter.h"

namespace {

// Made once and never destroyed: Qt and the program may log from any thread
// and from destructors of globals until the very end.
std::atomic<LogWriter*> g_writer{nullptr};
std::atomic<bool> g_gaveUp{false};

// A fatal message ends the process in Qt right after this handler: it gets
// what is left of the exit's wait.
void queueMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  LogWriter* writer = g_writer.load();
  if (!writer) return;
  writer->post(qFormatLogMessage(type, context, text).toUtf8());
  if (type == QtFatalMsg) processlog::flush(processlog::kExitWait);
}

}  // namespace

namespace processlog {

void install() {
  if (g_writer.load()) return;
  g_writer = new LogWriter(STDERR_FILENO);
  qInstallMessageHandler(queueMessage);
  // What libraries write to std::cerr and std::clog (OpenCV's warnings, on
  // the units' workers) comes into the log too. Never destroyed either.
  auto* streams = new LogStreamBuf([](const QByteArray& text) { line(text); });
  std::cerr.rdbuf(streams);
  std::clog.rdbuf(streams);
  std::atexit([] { flush(kExitWait); });
}

void line(QByteArrayView text) {
  if (LogWriter* writer = g_writer.load()) writer->post(text);
}

bool flush(std::chrono::milliseconds wait) {
  LogWriter* writer = g_writer.load();
  if (!writer) return true;
  if (writer->flush(g_gaveUp ? std::chrono::milliseconds(0) : wait)) return true;
  g_gaveUp = true;
  return false;
}

}  // namespace processlog
