#include "camera/AviWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "SmallDisk.h"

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

// What ffprobe says is wrong with a file when it decodes every frame, and the
// number of frames it read: "" and the count for an intact file.
std::pair<std::string, int> decodeErrors(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
           "stream=nb_read_frames", "-of", "csv=p=0", path});
  if (!p.waitForFinished(30000)) return {"ffprobe did not finish", -1};
  return {p.readAllStandardError().trimmed().toStdString(),
          p.readAllStandardOutput().trimmed().toInt()};
}

// Frame n of a test whose frames must not be mistaken for one another: one
// flat colour each, far from its neighbours'.
cv::Scalar colourOf(int n) {
  return cv::Scalar((n * 97) % 256, (n * 57 + 80) % 256, (n * 151 + 160) % 256);
}

// The mean colour of each decoded frame's lower right part.
std::vector<cv::Scalar> decodedColours(const QString& path) {
  std::vector<cv::Scalar> colours;
  cv::VideoCapture capture(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG);
  cv::Mat frame;
  while (capture.read(frame))
    colours.push_back(
        cv::mean(frame(cv::Rect(frame.cols / 2, frame.rows / 2, frame.cols / 2, frame.rows / 2))));
  return colours;
}

bool sameColour(const cv::Scalar& a, const cv::Scalar& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 12.0) return false;
  return true;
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

// A full disk in the middle of a recording: the file ends at its last whole
// frame while the disk is full (ffprobe finds nothing damaged in a copy taken
// then), and once there is room again the same writer goes on, so the closed
// file holds exactly the frames write() took, each the picture it was given.
TEST(AviWriter, AFullDiskCutsNoFrameAndTheVideoGoesOnOnceThereIsRoom) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe is not installed";
  testsupport::SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
  QTemporaryDir elsewhere;
  const QString path = disk.file("101500.avi");
  auto writer = AviWriter::open(path, {320, 240}, 9.0);
  ASSERT_TRUE(writer);

  // Flat frames with noise in the upper left corner: every frame some
  // kilobytes, so that the disk runs full in the middle of one.
  auto frame = [](int n) {
    cv::Mat image(240, 320, CV_8UC3, colourOf(n));
    cv::Mat corner = image(cv::Rect(0, 0, 64, 48));
    cv::RNG rng(uint64_t(n) + 1);
    rng.fill(corner, cv::RNG::UNIFORM, 0, 256);
    return image;
  };
  std::vector<cv::Scalar> kept;
  int n = 0;
  auto writeFrames = [&](int count, int* taken) {
    for (int i = 0; i < count; ++i, ++n) {
      if (writer->write(frame(n))) {
        kept.push_back(colourOf(n));
        ++*taken;
      }
    }
  };
  int before = 0;
  writeFrames(6, &before);
  ASSERT_EQ(before, 6);

  ASSERT_TRUE(disk.fill());
  int whileFull = 0;
  writeFrames(30, &whileFull);
  EXPECT_LT(whileFull, 30) << "the full disk took every frame";
  EXPECT_EQ(writer->framesWritten(), int(kept.size()));
  const QString cut = elsewhere.filePath("cut.avi");
  ASSERT_TRUE(QFile::copy(path, cut));
  EXPECT_EQ(decodeErrors(cut), std::make_pair(std::string(), int(kept.size())));

  disk.free();
  int after = 0;
  writeFrames(15, &after);
  EXPECT_EQ(after, 15) << "frames after the disk had room again were lost";
  writer.reset();

  EXPECT_EQ(decodeErrors(path), std::make_pair(std::string(), int(kept.size())));
  const std::vector<cv::Scalar> colours = decodedColours(path);
  ASSERT_EQ(colours.size(), kept.size());
  // A frame coded against one the disk did not take would come out in
  // another frame's colour.
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(sameColour(colours[i], kept[i]));
  }
}

// A segment that ends while the disk is still full: the file is closed with
// what room there is (the index when it fits in its last block, else none),
// its headers telling the frames it holds, every one of them readable.
TEST(AviWriter, AFileClosedOnAFullDiskKeepsEveryFrameItTook) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe is not installed";
  testsupport::SmallDisk disk(2 * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
  const QString path = disk.file("101500.avi");
  auto writer = AviWriter::open(path, {320, 240}, 9.0);
  ASSERT_TRUE(writer);
  for (int n = 0; n < 4; ++n) ASSERT_TRUE(writer->write(scene(n, true)));
  ASSERT_TRUE(disk.fill());
  for (int n = 4; n < 8; ++n) writer->write(scene(n, true));
  const int frames = writer->framesWritten();
  ASSERT_LT(frames, 8) << "the full disk took every frame";
  writer.reset();

  EXPECT_EQ(decodeErrors(path), std::make_pair(std::string(), frames));
  EXPECT_EQ(framesReadByOpenCv(path), frames);
}

}  // namespace
