#include "camera/BinRecording.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "RecorderFixtures.h"
#include "TestSupport.h"

namespace {

constexpr int kWidth = 80, kHeight = 60, kValues = kWidth * kHeight;
constexpr qint64 kFrameBytes = kValues * 2;

std::vector<int16_t> testFrame(int n) {
  std::vector<int16_t> v(kValues);
  for (int i = 0; i < kValues; ++i) v[size_t(i)] = testTenths(n, i);
  return v;
}

// A write cut short in the middle of a frame (the disk full, or a size limit)
// is seen at once and leaves no part frame: once space is back, the next
// frames sit where a reader looks for them.
TEST(BinRecording, AShortWriteIsCutBackToTheLastWholeFrame) {
  QTemporaryDir dir;
  const QString path = dir.filePath("101500.bin");
  ASSERT_TRUE(binrecording::beginSegment(path, kWidth, kHeight));
  for (int n : {0, 1}) ASSERT_TRUE(binrecording::appendFrame(path, testFrame(n).data(), kValues));
  {
    testsupport::FileSizeLimit limit(6 + 2 * kFrameBytes + kFrameBytes / 3);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(binrecording::appendFrame(path, testFrame(2).data(), kValues));
    EXPECT_EQ(QFile(path).size(), 6 + 2 * kFrameBytes);
  }
  ASSERT_TRUE(binrecording::appendFrame(path, testFrame(3).data(), kValues));

  const BinFile bin = BinFile::read(path);
  ASSERT_EQ(bin.size, 6 + 3 * kFrameBytes);
  for (int f = 0; int n : {0, 1, 3}) EXPECT_TRUE(bin.holdsTestFrame(f++, n)) << "frame " << n;
}

// A part frame left at the end (a kill or a power loss in the middle of a
// write) is dropped by the next append rather than shifting every later frame.
TEST(BinRecording, APartFrameAtTheEndIsDroppedByTheNextAppend) {
  QTemporaryDir dir;
  const QString path = dir.filePath("101500.bin");
  ASSERT_TRUE(binrecording::beginSegment(path, kWidth, kHeight));
  ASSERT_TRUE(binrecording::appendFrame(path, testFrame(0).data(), kValues));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(777, '\x11'));
  }
  ASSERT_TRUE(binrecording::appendFrame(path, testFrame(1).data(), kValues));
  const BinFile bin = BinFile::read(path);
  ASSERT_EQ(bin.size, 6 + 2 * kFrameBytes);
  EXPECT_TRUE(bin.holdsTestFrame(0, 0));
  EXPECT_TRUE(bin.holdsTestFrame(1, 1));
}

}  // namespace
