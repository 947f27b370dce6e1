#include "platform/LogStreamBuf.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <ostream>
#include <thread>
#include <vector>

// What a library writes to the stream comes out line by line, however it
// is cut into writes; a line too long comes out in pieces, and an unfinished
// line waits for its end.
TEST(LogStreamBuf, HandsOnWholeLines) {
  QByteArrayList lines;
  LogStreamBuf buffer([&](const QByteArray& line) { lines << line; }, 8);
  std::ostream out(&buffer);
  out << "[ WARN ] one" << '\n' << "two\nthr";
  out.put('e');
  out << "e\n\n"
      << "0123456789"
      << "ab\nunfin";
  out.flush();
  EXPECT_EQ(lines, (QByteArrayList{"[ WARN ]", " one", "two", "three", "", "01234567", "89ab"}));
}

// Threads writing whole lines at once each get their lines through whole.
TEST(LogStreamBuf, LinesOfThreadsWritingAtOnceStayWhole) {
  QByteArrayList lines;
  LogStreamBuf buffer([&](const QByteArray& line) { lines << line; });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&buffer, t] {
      std::ostream out(&buffer);
      const std::string line = "from writer " + std::to_string(t) + "\n";
      for (int k = 0; k < 500; ++k) out << line;
    });
  for (std::thread& w : writers) w.join();
  ASSERT_EQ(lines.size(), 2000);
  for (const QByteArray& line : lines) EXPECT_TRUE(line.startsWith("from writer ")) << line.data();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(lines.count("from writer " + QByteArray::number(t)), 500);
}
