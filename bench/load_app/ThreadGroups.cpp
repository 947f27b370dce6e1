/*
 * Sums the CPU time of this process's threads from the stat and comm files under /proc/self/task.
 * User and system ticks are turned into seconds and added to the group of the thread's name.
 * Threads that have ended are no longer listed, so a group's sum can fall between two calls.
 */
#include "ThreadGroups.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::map<QString, double> threadGroupCpuSeconds() {
  static const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  static const QRegularExpression digits(QStringLiteral("[0-9]+"));
  const QString self = QString::number(gettid());
  std::map<QString, double> groups;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = readFile(tasks.filePath(tid) + QStringLiteral("/stat"));
    // pid (comm) state ...: the name may hold blanks and parentheses, the
    // fields after the last ')' do not. utime and stime are fields 14 and 15.
    const int close = stat.lastIndexOf(')');
    // A thread that ended after the listing reads as empty and is skipped.
    if (close < 0) continue;
    // Skipping ") " makes f[0] field 3, so f[11] and f[12] are fields 14 and 15.
    const QList<QByteArray> f = stat.mid(close + 2).split(' ');
    if (f.size() < 13) continue;
    const double seconds = (f[11].toDouble() + f[12].toDouble()) / ticksPerSecond;
    QString name = tid == self ? QStringLiteral("window thread")
                               : QString::fromUtf8(readFile(tasks.filePath(tid) + QStringLiteral("/comm")).trimmed());
    name.replace(digits, QStringLiteral("N"));
    groups[name] += seconds;
  }
  return groups;
}
