#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

class CDlgLive;

// What every fuzz target shares: the process set-up, a scratch folder for the
// inputs that are files, and a reader that cuts one input into fields.
namespace fuzzsupport {

// A QApplication on the offscreen platform (fonts for labels, the clipboard
// for report pictures) and a message service that shows nothing. Once; the
// fuzzer's initialisation (LLVMFuzzerInitialize, defined with it) calls it.
void StartApplication();

// A private folder for this process; gone when it ends.
const QString& ScratchFolder();
// Writes `bytes` to `name` in the scratch folder, replacing it; the path.
QString WriteScratchFile(const QString& name, const QByteArray& bytes);

// Reads fields off the front of an input. Past its end every field reads as
// zero, so an input of any length is a valid one.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - at_; }
  bool empty() const { return at_ >= size_; }
  uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() << 8 | u8()); }
  int32_t i32() {
    const uint32_t v = static_cast<uint32_t>(u16()) << 16 | u16();
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }
  // Any bit pattern, NaNs and infinities included.
  float f32() {
    const uint32_t v = static_cast<uint32_t>(i32());
    float out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  }
  // Up to `count` bytes (fewer at the end of the input).
  QByteArray bytes(size_t count) {
    const size_t n = count < remaining() ? count : remaining();
    QByteArray out(reinterpret_cast<const char*>(data_ + at_), static_cast<qsizetype>(n));
    at_ += n;
    return out;
  }
  QByteArray rest() { return bytes(remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Splits `input` at the first `separator`: what is before it, and after it
// (empty when there is none).
void SplitAt(const QByteArray& input, const QByteArray& separator, QByteArray& before,
             QByteArray& after);

// The frame path of one camera unit after datagrams arrived: the link's frame
// pass when a frame completed, then one pass of the unit's worker (visible
// image, temperature map, ROI statistics). Runs on the calling thread, as the
// tests drive the passes, so that each input gives the same result.
void RunUnitPasses(CDlgLive& unit);

}  // namespace fuzzsupport
