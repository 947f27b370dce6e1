#pragma once

#include <atomic>
#include <string_view>

// Where the log's writer puts its lines: its own descriptor of a file
// descriptor it is given (standard error for the program), written so that
// the writing thread can be told to give up while the reader takes nothing.
//  - a pipe, FIFO or terminal is opened again through /proc as a descriptor
//    of its own in non-blocking mode, so that the flag does not reach the
//    other processes that share the original (the shell's terminal);
//  - a socket (a journal's stream) is sent to with MSG_DONTWAIT;
//  - anything else (a regular file) is written to as it is: such a write
//    does not wait on a reader. Neither does it end when asked: a thread
//    held there can only be left behind.
// A reader that has gone (EPIPE) or any other write error ends the sink:
// everything written later is thrown away. SIGPIPE never reaches the
// process from here.
//
// write() is for one thread, the writer's; stop() for any other.
class LogSink {
 public:
  explicit LogSink(int fd);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Writes all of `bytes`, waiting while the reader takes nothing. False when
  // not all of it went: the sink has ended, or stop() was called.
  bool write(std::string_view bytes);
  // Makes a write that waits, and every later one, return false at once
  // (but not one held in a blocking write: see above). Any thread.
  void stop();
  // The writes can be stopped: stop() ends a write that waits.
  bool stoppable() const { return mode_ != Mode::Blocking && stopPipe_[0] >= 0; }
  bool ended() const { return fd_ < 0; }

 private:
  enum class Mode { NonBlocking, Socket, Blocking };

  bool waitUntilWritable();
  void end();

  int fd_ = -1;
  Mode mode_ = Mode::Blocking;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> stopped_{false};
};
