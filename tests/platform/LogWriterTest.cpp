#include "platform/LogWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Long enough for any machine, however loaded: only a writer that never
// gets there runs it out.
constexpr auto kPatience = 30s;

enum class Kind { Pipe, Socket, File };

// A reader at the far end of a descriptor: a pipe, a Unix stream socket or
// a regular file. block() fills the pipe or socket until the writer's end
// takes no byte more, as a reader that has stopped reading leaves it.
class Reader {
 public:
  explicit Reader(Kind kind) {
    if (kind == Kind::Pipe) {
      int fds[2];
      EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
      readFd_ = fds[0];
      writeFd_ = fds[1];
      ::fcntl(writeFd_, F_SETPIPE_SZ, 4096);  // little to fill
    } else if (kind == Kind::Socket) {
      int fds[2];
      EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
      readFd_ = fds[0];
      writeFd_ = fds[1];
      const int small = 4096;
      ::setsockopt(writeFd_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      ::setsockopt(readFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    } else {
      EXPECT_TRUE(file_.open());
      writeFd_ = ::open(QFile::encodeName(file_.fileName()).constData(), O_WRONLY | O_CLOEXEC);
      readFd_ = ::open(QFile::encodeName(file_.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    }
    ::fcntl(readFd_, F_SETFL, ::fcntl(readFd_, F_GETFL) | O_NONBLOCK);
  }
  ~Reader() {
    closeReadEnd();
    if (writeFd_ >= 0) ::close(writeFd_);
  }

  int writerFd() const { return writeFd_; }

  void block() { filled_ = testsupport::fillToTheBrim(writeFd_); }
  qsizetype filled() const { return filled_; }

  // Everything the writer put out so far, after what block() put in.
  QByteArray text() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0) all_.append(buffer, n);
    return all_.mid(filled_);
  }
  // Reads on until `until` holds (false when it never did).
  bool readUntil(const std::function<bool(const QByteArray&)>& until) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      if (until(text())) return true;
      std::this_thread::sleep_for(5ms);
    }
    return until(text());
  }
  void closeReadEnd() {
    if (readFd_ >= 0) ::close(readFd_);
    readFd_ = -1;
  }

 private:
  QTemporaryFile file_;
  int readFd_ = -1;
  int writeFd_ = -1;
  qsizetype filled_ = 0;
  QByteArray all_;
};

QByteArray lines(int first, int count) {
  QByteArray out;
  for (int k = first; k < first + count; ++k) out += "line " + QByteArray::number(k) + "\n";
  return out;
}

QByteArray droppedNote(int count) {
  return "log: " + QByteArray::number(count) +
         " lines dropped: the log's reader was not taking them\n";
}

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Pipe ? "Pipe" : info.param == Kind::Socket ? "Socket" : "File";
}

class LogWriterOn : public ::testing::TestWithParam<Kind> {};

}  // namespace

// Every line comes out whole and in the order posted, whatever the
// descriptor; the writer's end may close once the writer has it.
TEST_P(LogWriterOn, WritesEveryLineInOrder) {
  Reader reader(GetParam());
  LogWriter writer(reader.writerFd());
  for (int k = 0; k < 300; ++k) EXPECT_TRUE(writer.post("line " + QByteArray::number(k)));
  EXPECT_TRUE(writer.post(QByteArray(LogWriter::kLongestLine + 100, 'z')));
  // More than the pipe or socket holds: read as it comes.
  const QByteArray expected = lines(0, 300) + QByteArray(LogWriter::kLongestLine, 'z') + "\n";
  EXPECT_TRUE(
      reader.readUntil([&](const QByteArray& text) { return text.size() >= expected.size(); }));
  EXPECT_TRUE(writer.flush(kPatience));
  EXPECT_EQ(reader.text(), expected);
  EXPECT_EQ(writer.dropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, LogWriterOn,
                         ::testing::Values(Kind::Pipe, Kind::Socket, Kind::File), kindName);

class LogWriterBlocked : public ::testing::TestWithParam<Kind> {};

// A reader that takes nothing: the queue holds its eight lines (the one in
// the writer's hand among them), every further post returns false at once
// and is counted. Once the reader reads again, the lines come out, then the
// count of those lost, then what is posted later.
TEST_P(LogWriterBlocked, DropsAndCountsUntilTheReaderReadsAgainThenTellsTheCount) {
  Reader reader(GetParam());
  reader.block();
  ASSERT_GT(reader.filled(), 0);
  LogWriter writer(reader.writerFd(), 8);
  std::vector<bool> taken;
  for (int k = 0; k < 20; ++k) taken.push_back(writer.post("line " + QByteArray::number(k)));
  std::vector<bool> expectedTaken(20, false);
  std::fill_n(expectedTaken.begin(), 8, true);
  EXPECT_EQ(taken, expectedTaken);
  EXPECT_EQ(writer.dropped(), 12u);
  EXPECT_FALSE(writer.flush(50ms));
  EXPECT_FALSE(writer.post("one more"));
  EXPECT_EQ(writer.dropped(), 13u);

  const QByteArray expected = lines(0, 8) + droppedNote(13);
  EXPECT_TRUE(
      reader.readUntil([&](const QByteArray& text) { return text.size() >= expected.size(); }));
  EXPECT_TRUE(writer.flush(kPatience));
  EXPECT_EQ(reader.text(), expected);

  EXPECT_TRUE(writer.post("after"));
  EXPECT_TRUE(writer.flush(kPatience));
  EXPECT_EQ(reader.text(), expected + "after\n");
  EXPECT_EQ(writer.dropped(), 13u);
}

// Many threads posting at once into a blocked reader: none of them waits,
// the queue takes exactly its room and the rest is counted. Destroying the
// writer then ends its thread although the reader still takes nothing.
TEST_P(LogWriterBlocked, NoPosterWaitsAndTheWriterEndsWhileTheReaderTakesNothing) {
  Reader reader(GetParam());
  reader.block();
  constexpr int kThreads = 8, kEach = 500, kRoom = 100;
  std::atomic<int> taken{0};
  {
    LogWriter writer(reader.writerFd(), kRoom);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
      posters.emplace_back([&] {
        for (int k = 0; k < kEach; ++k)
          if (writer.post("from a poster")) ++taken;
      });
    for (std::thread& poster : posters) poster.join();
    EXPECT_EQ(taken.load(), kRoom);
    EXPECT_EQ(writer.dropped(), uint64_t(kThreads * kEach - kRoom));
  }
  EXPECT_EQ(reader.text(), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(Readers, LogWriterBlocked, ::testing::Values(Kind::Pipe, Kind::Socket),
                         kindName);

// The reader has gone (a closed pipe): the lines are thrown away, flush
// returns, and the process is not ended by SIGPIPE.
TEST(LogWriter, AReaderThatHasGoneThrowsTheLinesAway) {
  Reader reader(Kind::Pipe);
  LogWriter writer(reader.writerFd(), 4);
  ASSERT_TRUE(writer.post("first"));
  ASSERT_TRUE(writer.flush(kPatience));
  reader.closeReadEnd();
  for (int k = 0; k < 50; ++k) writer.post("line " + QByteArray::number(k));
  EXPECT_TRUE(writer.flush(kPatience));
  EXPECT_TRUE(writer.post("still taken"));
  EXPECT_TRUE(writer.flush(kPatience));
}
