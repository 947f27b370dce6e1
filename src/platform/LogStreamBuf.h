#pragma once

#include <QByteArray>
#include <functional>
#include <mutex>
#include <streambuf>

// A stream buffer that hands each whole line to `line` (without its line
// end) instead of writing anywhere: put in place of std::cerr's, it takes
// what libraries write there (OpenCV's warnings, from whichever thread) into
// the program's log. Thread-safe; lines of threads writing at once may mix,
// as they would on standard error. A line longer than `longest` goes out in
// pieces.
class LogStreamBuf : public std::streambuf {
 public:
  explicit LogStreamBuf(std::function<void(const QByteArray&)> line, qsizetype longest = 4096);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void take(const char* s, std::streamsize n);

  std::function<void(const QByteArray&)> line_;
  const qsizetype longest_;
  std::mutex lock_;
  QByteArray pending_;  // under lock_
};
