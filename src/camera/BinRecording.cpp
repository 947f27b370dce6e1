#include "camera/BinRecording.h"

#include <QFile>
#include <bit>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "camera/RecordingHeader.h"
#include "platform/WholeWrite.h"

namespace binrecording {
namespace {

bool writeHeader(QFile& file, const RecordingHeader& header) {
  const auto bytes = header.toBytes();
  // Flushed here: a header that the disk did not take must not count as
  // written only to be lost when the file closes.
  return file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
             qint64(bytes.size()) &&
         file.flush();
}

}  // namespace

bool beginSegment(const QString& path, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  const RecordingHeader header{uint16_t(width), uint16_t(height)};

  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (writeHeader(file, header)) return true;
    // A full disk: no empty file is left to stand for a recording. (Closed
    // first: QFile::remove refuses while the close fails to flush.)
    file.close();
    QFile::remove(path);
    return false;
  }
  if (!file.exists()) return false;  // the folder is missing or not writable

  // The same base name again within one second: continue that recording rather
  // than empty it.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  if (file.size() < RecordingHeader::kBytes) {
    // No frame in it (its header write failed): nothing to keep.
    return file.resize(0) && writeHeader(file, header);
  }
  uint8_t head[RecordingHeader::kBytes];
  if (file.read(reinterpret_cast<char*>(head), sizeof head) != qint64(sizeof head)) return false;
  if (!(RecordingHeader::fromBytes(head) == header)) return false;
  const qint64 frameBytes = qint64(width) * height * 2;
  const qint64 frames = (file.size() - RecordingHeader::kBytes) / frameBytes;
  const qint64 whole = RecordingHeader::kBytes + frames * frameBytes;
  return file.size() == whole || file.resize(whole);
}

bool appendFrame(const QString& path, const int16_t* tenths, int count) {
  if (!tenths || count <= 0) return false;
  const qint64 frameBytes = qint64(count) * 2;
  const char* bytes = reinterpret_cast<const char*>(tenths);
  std::vector<uint8_t> le;
  if constexpr (std::endian::native != std::endian::little) {
    le.resize(size_t(frameBytes));
    for (int i = 0; i < count; ++i) {
      const uint16_t v = uint16_t(tenths[i]);
      le[size_t(i) * 2] = uint8_t(v & 0xFF);
      le[size_t(i) * 2 + 1] = uint8_t(v >> 8);
    }
    bytes = reinterpret_cast<const char*>(le.data());
  }

  // Unbuffered, so that a failed write is seen here and not at some later
  // close; and cut back on failure, so that a frame is in the file whole or
  // not at all and every later frame stays in its place.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_size >= RecordingHeader::kBytes;
  off_t whole = 0;
  if (ok) {
    // A part frame left by a kill or a power loss is dropped first.
    whole = off_t(RecordingHeader::kBytes +
                  (st.st_size - RecordingHeader::kBytes) / frameBytes * frameBytes);
    ok = (whole == st.st_size || ::ftruncate(fd, whole) == 0) &&
         writeWhole(fd, bytes, size_t(frameBytes), whole);
    if (!ok) (void)::ftruncate(fd, whole);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace binrecording
