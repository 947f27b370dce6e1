#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The AVI container of one visible recording: a RIFF file with one video
// stream of compressed frames at a fixed rate, each frame one chunk.
//
// Every frame is in the file whole or not at all: a chunk that the disk does
// not take whole (a full disk, a size limit) is cut off again, so the file
// always ends at its last whole frame and the next frame goes where the failed
// one would have gone. A file left by a killed process holds every frame
// written so far; close() adds the index and the frame counts.
//
// Not thread-safe. Nothing throws.
class AviFile {
 public:
  ~AviFile();
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;

  // Creates (or empties) `path` and writes the headers for frames of
  // width x height at rate / scale frames a second, compressed as
  // `compression` (a four-character code). Null when the file cannot be made
  // or its headers not written (the file is then removed).
  static std::unique_ptr<AviFile> create(const QString& path, int width, int height, uint32_t rate,
                                         uint32_t scale, uint32_t compression);

  // Appends one compressed frame. False, with the file as it was, when it
  // could not be written whole or the file is closed.
  bool append(const uint8_t* data, size_t bytes, bool keyFrame);

  // Writes the index (when the disk takes it) and the frame counts, and closes
  // the file. Also run by the destructor.
  void close();

  int frames() const { return int(index_.size()); }

 private:
  struct IndexEntry {
    uint32_t offset;  // from the "movi" list type
    uint32_t bytes;
    bool key;
  };
  AviFile() = default;
  bool writeHeaders(int width, int height, uint32_t rate, uint32_t scale, uint32_t compression);
  bool put(const void* data, size_t bytes, off_t offset);
  void putLe32(uint32_t value, off_t offset);

  int fd_ = -1;
  off_t end_ = 0;  // end of the last whole frame
  std::vector<IndexEntry> index_;
};
