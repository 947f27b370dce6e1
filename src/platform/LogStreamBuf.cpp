/*
 * Gathers what is written to a stream in pending_ and hands it to line_ at each newline or once
 * longest_ bytes are held.
 */
#include "platform/LogStreamBuf.h"

LogStreamBuf::LogStreamBuf(std::function<void(const QByteArray&)> line, qsizetype longest)
    : line_(std::move(line)), longest_(longest > 0 ? longest : 1) {}

LogStreamBuf::int_type LogStreamBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  take(&ch, 1);
  return c;
}

std::streamsize LogStreamBuf::xsputn(const char* s, std::streamsize n) {
  take(s, n);
  return n;
}

void LogStreamBuf::take(const char* s, std::streamsize n) {
  std::lock_guard<std::mutex> hold(lock_);
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      // The callback runs with lock_ held, so it must not write to a stream that uses this buffer:
      // the mutex is not recursive.
      line_(pending_);
      pending_.clear();
      continue;
    }
    pending_ += s[i];
    if (pending_.size() >= longest_) {
      line_(pending_);
      pending_.clear();
    }
  }
}
