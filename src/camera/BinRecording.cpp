#include "camera/BinRecording.h"

#include <QFile>
#include <bit>
#include <vector>

#include "camera/RecordingHeader.h"

namespace binrecording {
namespace {

bool writeHeader(QFile& file, const RecordingHeader& header) {
  const auto bytes = header.toBytes();
  return file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
         qint64(bytes.size());
}

}  // namespace

bool beginSegment(const QString& path, int width, int height) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  const RecordingHeader header{uint16_t(width), uint16_t(height)};

  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return writeHeader(file, header);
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
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) return false;
  const qint64 bytes = qint64(count) * 2;
  if constexpr (std::endian::native == std::endian::little) {
    return file.write(reinterpret_cast<const char*>(tenths), bytes) == bytes;
  } else {
    std::vector<uint8_t> le(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
      const uint16_t v = uint16_t(tenths[i]);
      le[size_t(i) * 2] = uint8_t(v & 0xFF);
      le[size_t(i) * 2 + 1] = uint8_t(v >> 8);
    }
    return file.write(reinterpret_cast<const char*>(le.data()), bytes) == bytes;
  }
}

}  // namespace binrecording
