#include "platform/LogWriter.h"

#include <QByteArray>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>

#include <pthread.h>

#include "platform/LogSink.h"

namespace {

// How long the destructor waits for the thread to see its stop: it ends at
// once unless held in a write that cannot be stopped.
constexpr auto kStopWait = std::chrono::milliseconds(200);

QByteArray droppedLine(uint64_t count) {
  return "log: " + QByteArray::number(count) +
         " lines dropped: the log's reader was not taking them\n";
}

}  // namespace

struct LogWriter::Shared {
  explicit Shared(int fd, size_t capacity) : sink(fd), capacity(capacity) {}

  struct Entry {
    QByteArray line;         // with its line end
    uint64_t droppedBefore;  // lines lost between the one before and this
  };

  LogSink sink;  // written by the thread only, stopped by the destructor
  const size_t capacity;
  mutable std::mutex lock;
  std::condition_variable work;      // lines or a stop for the thread
  std::condition_variable progress;  // lines written, for flush
  std::deque<Entry> queue;
  uint64_t posted = 0;         // lines taken into the queue, in all
  uint64_t written = 0;        // of them, written (or lost with the sink)
  uint64_t droppedUntold = 0;  // lost after the last line queued
  uint64_t droppedTotal = 0;
  bool noteInHand = false;  // the thread is writing a count of drops
  bool stopping = false;
  bool finished = false;
};

LogWriter::LogWriter(int fd, size_t capacity)
    : shared_(std::make_shared<Shared>(fd, capacity > 0 ? capacity : 1)) {
  thread_ = std::thread(run, shared_);
}

LogWriter::~LogWriter() {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->stopping = true;
  }
  shared_->work.notify_all();
  shared_->sink.stop();
  bool ended = true;
  if (!shared_->sink.stoppable()) {
    std::unique_lock<std::mutex> hold(shared_->lock);
    ended = shared_->progress.wait_for(hold, kStopWait, [this] { return shared_->finished; });
  }
  // A thread held in a write of a blocking descriptor keeps what it uses
  // (the shared state, its own descriptor) and ends with the process.
  if (ended)
    thread_.join();
  else
    thread_.detach();
}

bool LogWriter::post(QByteArrayView line) {
  QByteArray bytes = line.first(std::min<qsizetype>(line.size(), kLongestLine)).toByteArray();
  bytes += '\n';
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    Shared& s = *shared_;
    if (s.posted - s.written >= s.capacity) {
      ++s.droppedUntold;
      ++s.droppedTotal;
      return false;
    }
    s.queue.push_back({std::move(bytes), std::exchange(s.droppedUntold, 0)});
    ++s.posted;
  }
  shared_->work.notify_one();
  return true;
}

bool LogWriter::flush(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(shared_->lock);
  Shared& s = *shared_;
  const uint64_t target = s.posted;
  return s.progress.wait_for(hold, timeout, [&] {
    return s.finished || (s.written >= target && s.droppedUntold == 0 && !s.noteInHand);
  });
}

uint64_t LogWriter::dropped() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->droppedTotal;
}

void LogWriter::run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  pthread_setname_np(pthread_self(), "log writer");
  // A write to a pipe whose reader has gone raises SIGPIPE against the
  // writing thread; held blocked here, it is taken by the sink instead of
  // ending the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::unique_lock<std::mutex> hold(s.lock);
  for (;;) {
    s.work.wait(hold, [&] { return s.stopping || !s.queue.empty() || s.droppedUntold > 0; });
    if (s.stopping) break;
    QByteArray bytes;
    if (s.queue.empty()) {
      // Drops after the last line: told once the reader takes lines again.
      bytes = droppedLine(std::exchange(s.droppedUntold, 0));
      s.noteInHand = true;
    } else {
      Shared::Entry entry = std::move(s.queue.front());
      s.queue.pop_front();
      if (entry.droppedBefore > 0) bytes = droppedLine(entry.droppedBefore);
      bytes += entry.line;
    }
    hold.unlock();
    // A sink that has ended throws everything away: the lines count as
    // written, so that the queue makes room and flush returns.
    const bool whole = s.sink.write(std::string_view(bytes.constData(), size_t(bytes.size())));
    hold.lock();
    if (!whole && !s.sink.ended()) break;  // stopped
    if (s.noteInHand)
      s.noteInHand = false;
    else
      ++s.written;
    s.progress.notify_all();
  }
  s.finished = true;
  s.progress.notify_all();
}
