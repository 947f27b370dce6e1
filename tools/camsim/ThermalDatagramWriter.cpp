/*
 * Fills one reused buffer with a single datagram per call, in the line-record or the wide-row
 * layout depending on the camera type. The source position follows from the index alone, so the
 * datagrams of a frame can be asked for in any order, but each must be used before the next call.
 * The caller keeps the index between 0 and datagramsPerFrame() - 1.
 */
#include "camsim/ThermalDatagramWriter.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kRecordBytes = 164;
constexpr int kRecordsPerDatagram = 12;
constexpr int kSlotPixelBytes = 160;  // 80 pixels: a row of 80x60, half a row of 160x120
constexpr int kSlotsPerSegment = 60;
constexpr int kWideRowBytes = 384 * 2;
constexpr int kWideLastSegment = 144;

void putBig16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value & 0xFF);
}

}  // namespace

ThermalDatagramWriter::ThermalDatagramWriter(SimCameraType type)
    : type_(type), geometry_(geometryOf(type)) {}

std::uint16_t ThermalDatagramWriter::sensorHundredths(float degrees) {
  // 30 degrees gives 3000 + 27318 = 30318, the default in ThermalFrameHeader. Values beyond 16
  // bits are limited, so anything above 382.17 degrees reads 65535.
  const long value = std::lround(static_cast<double>(degrees) * 100.0) + 27318;
  return static_cast<std::uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

const char* ThermalDatagramWriter::write(int index, const unsigned char* pixels,
                                         const ThermalFrameHeader& header) {
  if (type_ == SimCameraType::T384x288) {
    writeWideRows(index, pixels);
  } else {
    writeLineRecords(index, pixels, header);
  }
  return reinterpret_cast<const char*>(buffer_.data());
}

void ThermalDatagramWriter::writeLineRecords(int index, const unsigned char* pixels,
                                             const ThermalFrameHeader& header) {
  for (int k = 0; k < kRecordsPerDatagram; ++k) {
    const int slot = index * kRecordsPerDatagram + k;
    unsigned char* record = buffer_.data() + k * kRecordBytes;
    record[0] = static_cast<unsigned char>(slot / kSlotsPerSegment);
    record[1] = static_cast<unsigned char>(slot % kSlotsPerSegment);
    // The buffer still holds the previous datagram, so header values written for datagram 0 would
    // otherwise show up in later ones.
    putBig16(record + 2, 0);
    std::memcpy(record + 4, pixels + static_cast<std::size_t>(slot) * kSlotPixelBytes,
                kSlotPixelBytes);
  }
  if (index != 0) return;
  // The frame start carries the sensor temperature, the hold marker and the flame level in
  // the header values of its first three records.
  putBig16(buffer_.data() + 2, header.sensorHundredths);
  buffer_[kRecordBytes + 3] = header.holdMarker ? 1 : 0;
  if (type_ == SimCameraType::T160x120) {
    putBig16(buffer_.data() + 2 * kRecordBytes + 2, header.flameLevel);
  }
}

void ThermalDatagramWriter::writeWideRows(int index, const unsigned char* pixels) {
  // Index 0 gives k 144 with rows 0 and 1; index 143 gives k 1 with rows 286 and 287.
  const int k = kWideLastSegment - index;
  const int firstRow = 288 - 2 * k;
  std::memset(buffer_.data(), 0, 8);
  buffer_[6] = static_cast<unsigned char>(k);
  buffer_[7] = static_cast<unsigned char>(kWideLastSegment);
  for (int r = 0; r < 2; ++r) {
    unsigned char* record = buffer_.data() + 8 + r * (4 + kWideRowBytes);
    const int row = firstRow + r;
    putBig16(record, 0);
    putBig16(record + 2, static_cast<std::uint16_t>(row));
    std::memcpy(record + 4, pixels + static_cast<std::size_t>(row) * kWideRowBytes, kWideRowBytes);
  }
}
