#pragma once

// Standard error for a program under test that nobody reads: a pipe cut
// down to one page, which the test fills to the last byte while the program
// runs, so that the program's next write to it would wait for ever. The
// test keeps the read end open, and never reads it.
class UnreadPipe {
 public:
  UnreadPipe();
  ~UnreadPipe();
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;

  bool ok() const { return read_ >= 0; }
  // For the started program's standard error (dup2 in the child).
  int writeEnd() const { return write_; }
  // Fills what room is left; true when the pipe is full.
  bool fill();
  // Bytes the pipe holds when full, and bytes in it now.
  int capacity() const;
  int waiting() const;

 private:
  int read_ = -1;
  int write_ = -1;
};
