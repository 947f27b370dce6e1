#include "ProcessUsage.h"

#include <sys/resource.h>
#include <time.h>

#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QtEndian>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

CpuSample sampleCpu() {
  CpuSample s;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0)
    s.processSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) s.threadSeconds = seconds(t);
  if (clock_gettime(CLOCK_MONOTONIC, &t) == 0) s.wallSeconds = seconds(t);
  return s;
}

double threadRunDelaySeconds() {
  QFile file(QStringLiteral("/proc/thread-self/schedstat"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // on-CPU ns, waiting-for-CPU ns, time slices
  const QList<QByteArray> f = file.readAll().simplified().split(' ');
  if (f.size() < 2) return -1;
  return f[1].toDouble() / 1e9;
}

double peakResidentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmHWM:")) continue;
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() >= 2) return parts[1].toDouble() / 1024.0;  // kB
  }
  return -1;
}

long receiveBufferLimitBytes() {
  QFile file(QStringLiteral("/proc/sys/net/core/rmem_max"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  bool ok = false;
  const long value = file.readAll().trimmed().toLong(&ok);
  return ok ? value : -1;
}

UdpDrops udpDrops(const QString& address, int firstPort, int count) {
  UdpDrops result;
  QFile file(QStringLiteral("/proc/self/net/udp"));
  if (!file.open(QIODevice::ReadOnly)) return result;
  const quint32 wanted = QHostAddress(address).toIPv4Address();
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout
    // inode ref pointer drops
    const QList<QByteArray> f = lines[i].simplified().split(' ');
    if (f.size() < 13) continue;
    const QList<QByteArray> local = f[1].split(':');
    if (local.size() != 2) continue;
    bool ok = false;
    // The address is printed as the host-order value of the network-order word.
    const quint32 raw = local[0].toUInt(&ok, 16);
    if (!ok || qFromBigEndian(raw) != wanted) continue;
    const int port = local[1].toInt(&ok, 16);
    if (!ok) continue;
    bool ours = false;
    for (int band : {0, 10000, 20000})
      ours = ours || (port >= firstPort + band && port < firstPort + band + count);
    if (!ours) continue;
    ++result.sockets;
    result.drops += f[12].toULongLong();
  }
  return result;
}
