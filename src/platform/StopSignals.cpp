/*
 * Carries signals from the handler to the event loop through a non-blocking pipe: onStopSignal
 * writes one byte, the notifier wakes readPipe, and that emits stopRequested for each byte read.
 * The pipe is global because a signal handler gets no object pointer.
 */
#include "platform/StopSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for the code it interrupted.
void onStopSignal(int signalNumber) {
  const int saved = errno;
  const char byte = char(signalNumber);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

void setHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
  // A second object finds the pipe in place and keeps notifier_ null, so its destructor leaves the
  // first one's handlers and pipe alone.
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
  for (int s : kStopSignals) setHandler(s, onStopSignal);
}

StopSignals::~StopSignals() {
  if (!notifier_) return;
  // Default handling comes back before the pipe closes, so onStopSignal is no longer installed
  // when the descriptors go.
  for (int s : kStopSignals) setHandler(s, SIG_DFL);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::readPipe() {
  char bytes[16];
  ssize_t n;
  while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) emit stopRequested(int(bytes[i]));
  }
}
