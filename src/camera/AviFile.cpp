#include "camera/AviFile.h"

#include <QFile>
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include "platform/WholeWrite.h"

namespace {

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Where the fields that close() fills in lie. The headers have one fixed
// layout: RIFF, the "hdrl" list (main header, one stream list with its stream
// header and format), then the "movi" list that holds the frames.
constexpr off_t kRiffSize = 4;
constexpr off_t kMainFlags = 44;
constexpr off_t kMainTotalFrames = 48;
constexpr off_t kMainBufferSize = 60;
constexpr off_t kStreamLength = 140;
constexpr off_t kStreamBufferSize = 144;
constexpr off_t kMoviSize = 216;
constexpr off_t kMoviType = 220;  // index offsets count from here
constexpr off_t kFirstChunk = 224;

constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kIsInterleaved = 0x100;
constexpr uint32_t kIndexKeyFrame = 0x10;
// Sizes a reader takes as "up to the end of the file" until close() sets them.
constexpr uint32_t kOpenSize = 0xFFFFFFFF;

class Bytes {
 public:
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& u16(uint16_t v) {
    b_.push_back(uint8_t(v));
    b_.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& tag(const char (&s)[5]) { return u32(fourcc(s)); }
  Bytes& zeros(int count) {
    b_.insert(b_.end(), size_t(count), 0);
    return *this;
  }
  const std::vector<uint8_t>& data() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace

AviFile::~AviFile() { close(); }

std::unique_ptr<AviFile> AviFile::create(const QString& path, int width, int height, uint32_t rate,
                                         uint32_t scale, uint32_t compression) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || rate == 0 || scale == 0)
    return nullptr;
  const QByteArray name = QFile::encodeName(path);
  std::unique_ptr<AviFile> file(new AviFile);
  file->fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file->fd_ < 0) return nullptr;
  if (!file->writeHeaders(width, height, rate, scale, compression)) {
    ::close(file->fd_);
    file->fd_ = -1;
    ::unlink(name.constData());
    return nullptr;
  }
  return file;
}

bool AviFile::writeHeaders(int width, int height, uint32_t rate, uint32_t scale,
                           uint32_t compression) {
  const uint32_t w = uint32_t(width);
  const uint32_t h = uint32_t(height);
  Bytes b;
  b.tag("RIFF").u32(kOpenSize).tag("AVI ");
  b.tag("LIST").u32(192).tag("hdrl");
  b.tag("avih").u32(56);
  b.u32(uint32_t(1e6 * scale / rate)).u32(0).u32(0).u32(kHasIndex | kIsInterleaved);
  b.u32(0).u32(0).u32(1).u32(0).u32(w).u32(h).zeros(16);
  b.tag("LIST").u32(116).tag("strl");
  b.tag("strh").u32(56).tag("vids").u32(compression).u32(0).u16(0).u16(0).u32(0);
  b.u32(scale).u32(rate).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0);
  b.u16(0).u16(0).u16(uint16_t(w)).u16(uint16_t(h));
  // BITMAPINFOHEADER
  b.tag("strf").u32(40).u32(40).u32(w).u32(h).u16(1).u16(24).u32(compression);
  b.u32(w * h * 3).u32(0).u32(0).u32(0).u32(0);
  b.tag("LIST").u32(kOpenSize).tag("movi");
  if (b.data().size() != size_t(kFirstChunk)) return false;
  if (!put(b.data().data(), b.data().size(), 0)) return false;
  end_ = kFirstChunk;
  return true;
}

bool AviFile::put(const void* data, size_t bytes, off_t offset) {
  if (writeWhole(fd_, data, bytes, offset)) return true;
  // What the disk took of it goes again: the file ends at its last whole frame.
  (void)::ftruncate(fd_, end_);
  return false;
}

void AviFile::putLe32(uint32_t value, off_t offset) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
  // In place over bytes the file already has: takes no new space.
  (void)writeWhole(fd_, b, sizeof b, offset);
}

bool AviFile::append(const uint8_t* data, size_t bytes, bool keyFrame) {
  if (fd_ < 0 || (bytes > 0 && !data) || bytes > 0x7FFFFFF0) return false;
  const uint32_t size = uint32_t(bytes);
  const uint64_t after = uint64_t(end_) + 8 + size + (size & 1);
  if (after > 0xFFFFFFF0) return false;  // beyond what the RIFF sizes can tell
  Bytes head;
  head.tag("00dc").u32(size);
  const uint8_t pad = 0;
  if (!put(head.data().data(), 8, end_) || !put(data, bytes, end_ + 8) ||
      ((size & 1) && !put(&pad, 1, end_ + 8 + off_t(size))))
    return false;
  index_.push_back({uint32_t(end_ - kMoviType), size, keyFrame});
  end_ = off_t(after);
  return true;
}

void AviFile::close() {
  if (fd_ < 0) return;
  uint32_t flags = kIsInterleaved;
  off_t fileEnd = end_;
  if (!index_.empty()) {
    Bytes idx;
    idx.tag("idx1").u32(uint32_t(index_.size() * 16));
    for (const IndexEntry& e : index_)
      idx.tag("00dc").u32(e.key ? kIndexKeyFrame : 0).u32(e.offset).u32(e.bytes);
    // Without room for the index the frames stay readable in order.
    if (put(idx.data().data(), idx.data().size(), end_)) {
      flags |= kHasIndex;
      fileEnd += off_t(idx.data().size());
    }
  }
  uint32_t largest = 0;
  for (const IndexEntry& e : index_) largest = std::max(largest, e.bytes);
  putLe32(uint32_t(fileEnd - 8), kRiffSize);
  putLe32(uint32_t(end_ - kMoviType), kMoviSize);
  putLe32(flags, kMainFlags);
  putLe32(uint32_t(index_.size()), kMainTotalFrames);
  putLe32(largest, kMainBufferSize);
  putLe32(uint32_t(index_.size()), kStreamLength);
  putLe32(largest, kStreamBufferSize);
  ::close(fd_);
  fd_ = -1;
}
