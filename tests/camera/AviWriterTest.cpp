#include "camera/AviWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

int framesReadByOpenCv(const QString& path) {
  cv::VideoCapture capture(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG);
  int frames = 0;
  cv::Mat frame;
  while (capture.read(frame)) ++frames;
  return frames;
}

// ffprobe's "codec_tag_string|r_frame_rate|nb_read_frames"; empty on failure.
QString probe(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
           "stream=codec_tag_string,r_frame_rate,nb_read_frames", "-of", "csv=p=0:s=|", path});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

cv::Mat scene(int n, bool detailed) {
  cv::Mat image(240, 320, CV_8UC3, cv::Scalar(60, 60, 60));
  if (detailed) {
    cv::RNG rng(uint64_t(n) + 1);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  }
  cv::circle(image, {40 + 10 * n, 120}, 20, cv::Scalar(255, 255, 255), -1);
  return image;
}

// What a killed process leaves is the file as it stands while the writer is
// open: every frame written so far must already be in it, readable, for a
// plain scene (whose frames are a few hundred bytes) as for a detailed one.
TEST(AviWriter, AFileStillBeingWrittenHoldsEveryFrameSoFar) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe is not installed";
  for (const bool detailed : {false, true}) {
    SCOPED_TRACE(detailed ? "detailed scene" : "plain scene");
    QTemporaryDir dir;
    const QString path = dir.filePath("101500.avi");
    const QString snapshot = dir.filePath("killed.avi");
    auto writer = AviWriter::open(path, {320, 240}, 9.0);
    ASSERT_TRUE(writer);
    for (int n = 0; n < 7; ++n) ASSERT_TRUE(writer->write(scene(n, detailed)));
    ASSERT_TRUE(QFile::copy(path, snapshot));
    writer.reset();

    EXPECT_EQ(probe(snapshot), "XVID|9/1|7");
    EXPECT_EQ(framesReadByOpenCv(snapshot), 7);
    EXPECT_EQ(probe(path), "XVID|9/1|7");
  }
}

// A recording begun again under the same name continues the earlier file,
// also one that was never closed, at that file's frame size.
TEST(AviWriter, ReopeningAFileContinuesIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("101500.avi");
  auto first = AviWriter::open(path, {320, 240}, 9.0);
  ASSERT_TRUE(first);
  for (int n = 0; n < 3; ++n) first->write(scene(n, false));
  ASSERT_TRUE(QFile::copy(path, dir.filePath("unclosed.avi")));
  first.reset();

  for (const QString name : {"101500.avi", "unclosed.avi"}) {
    SCOPED_TRACE(name.toStdString());
    auto again = AviWriter::open(dir.filePath(name), {640, 480}, 9.0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->frameSize(), cv::Size(320, 240));
    EXPECT_EQ(again->framesWritten(), 3);
    for (int n = 3; n < 5; ++n) EXPECT_TRUE(again->write(scene(n, false)));
    again.reset();
    EXPECT_EQ(framesReadByOpenCv(dir.filePath(name)), 5);
    EXPECT_FALSE(QFile::exists(dir.filePath(name) + ".earlier"));
  }
}

// Anything else under that name is replaced; a folder that is missing gives
// no writer and no file.
TEST(AviWriter, ForeignFilesAreReplacedAndMissingFoldersRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath("101500.avi");
  {
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a video");
  }
  auto writer = AviWriter::open(path, {160, 120}, 9.0);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->framesWritten(), 0);
  writer->write(scene(0, false));
  writer.reset();
  EXPECT_EQ(framesReadByOpenCv(path), 1);

  EXPECT_FALSE(AviWriter::open(dir.filePath("no/such/folder.avi"), {160, 120}, 9.0));
  EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder.avi")));
}

}  // namespace
