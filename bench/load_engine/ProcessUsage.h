#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// CPU used so far by this process (all threads, children excluded) and by
// the calling thread alone, in seconds.
struct CpuSample {
  double processSeconds = 0;
  double threadSeconds = 0;
  double wallSeconds = 0;
};
CpuSample sampleCpu();

// Time the calling thread has spent runnable but waiting for a CPU, in
// seconds (schedstat); -1 when unknown.
double threadRunDelaySeconds();

// Peak resident memory of this process (VmHWM), in MiB; -1 when unknown.
double peakResidentMiB();

// The kernel's cap on SO_RCVBUF (net.core.rmem_max), bytes; -1 when unknown.
long receiveBufferLimitBytes();

// Datagrams the kernel dropped (receive buffer full) on the UDP sockets bound
// to `address` (IPv4 text) with a port in one of the bands [P, P + count),
// [P + 10000, ...) and [P + 20000, ...), and how many such sockets there are.
// Read from /proc/net/udp while the sockets are open; the ports are the run's
// own, checked free before it.
struct UdpDrops {
  uint64_t drops = 0;
  int sockets = 0;
};
UdpDrops udpDrops(const QString& address, int firstPort, int count);
