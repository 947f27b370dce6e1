#pragma once

#include <QByteArrayView>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

// The log's one writer: lines go into a bounded queue, and a thread of its
// own ("log writer") writes them to a descriptor (the program's standard
// error). Whoever logs never waits on the reader of that descriptor: a
// terminal paused with Ctrl-S, a stuck journal or a pipe nobody reads holds
// back only the writer's thread.
//
// While that thread is held, lines beyond the queue's room are dropped and
// counted; the count comes out as a line of its own ("log: N lines dropped
// ...") where the lost lines were, as soon as the reader takes lines again.
// The room counts every line not yet written, the one in hand included.
class LogWriter {
 public:
  static constexpr size_t kDefaultCapacity = 1000;  // lines
  static constexpr size_t kLongestLine = 4096;      // bytes; the rest is cut

  // Writes to its own descriptor of `fd` (see LogSink); `fd` may close later.
  explicit LogWriter(int fd, size_t capacity = kDefaultCapacity);
  // Stops the thread; lines not yet written are lost. Returns at once also
  // when the reader takes nothing, the thread then being left to end with
  // the process when the descriptor gives it no way out (a regular file).
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // One line, without its line end. Any thread; takes the queue's lock for a
  // move and never waits on the descriptor. False when dropped.
  bool post(QByteArrayView line);
  // Waits at most `timeout` until every line posted before it is written and
  // every drop before it told. False when that did not happen in time; a
  // reader that has gone counts as written.
  bool flush(std::chrono::milliseconds timeout);
  // Lines dropped since the start.
  uint64_t dropped() const;

 private:
  struct Shared;
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
