#pragma once

#include <QString>
#include <memory>
#include <opencv2/core/mat.hpp>

// One visible recording: XVID (MPEG-4 part 2, no B-frames) in an AVI at a
// fixed nominal frame rate, the format the review and other players read.
//
// Encoded here and written by AviFile rather than through the image library's
// writer, so that each encoded frame reaches the file before write() returns
// (a process that is killed leaves every frame written so far in a file that
// players still read, only without the index that close() adds), and so that
// a full disk costs only the frames it did not take: the file ends at its last
// whole frame, and the writer goes on with the next frames once there is room
// again, starting them with a key frame. The encoder runs on the calling
// thread with no frame delay.
//
// Not thread-safe; the recorder calls it under its unit's lock. Nothing throws.
class AviWriter {
 public:
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Opens `path` for frames of `size` (odd sides are rounded down to even).
  // A file already at `path` (a recording begun within the same second) is
  // continued: its frames are kept as they are and the new ones follow, at
  // its frame size. One that cannot be read as such a recording is replaced.
  // Null when the file cannot be made.
  static std::unique_ptr<AviWriter> open(const QString& path, cv::Size size,
                                         double framesPerSecond);

  // Encodes one 8-bit frame (grey, BGR or BGRA), fitted to the frame size.
  // False when the frame is unusable or the file did not take it; the writer
  // stays usable.
  bool write(const cv::Mat& image);

  // Adds the index and the frame counts; later writes fail. Also run by the
  // destructor.
  void close();

  cv::Size frameSize() const { return size_; }
  // Frames in the file.
  int framesWritten() const;

 private:
  struct Codec;
  AviWriter();
  bool start(const QString& path, cv::Size size, double framesPerSecond, const QString& earlier);
  bool writeFrame(const cv::Mat& image);
  bool encode(bool flush);

  std::unique_ptr<Codec> c_;
  cv::Size size_;
  int frames_ = 0;  // once closed
  long long nextPts_ = 0;
  bool keyFrameDue_ = false;
};
