/*
 * Turns raw datagrams into thermal frames and JPEG pictures. ThermalReader picks the wire format
 * by width, writes pixels straight into frame and ticks off slots in flags_; a frame-start
 * datagram clears the flags, so a frame counts as complete only when every slot came after its
 * start. assembleVisible() keeps no state between calls.
 */
#include "WireReaders.h"

#include <algorithm>
#include <map>

// One flag per unit of transfer: 60 rows, 240 half rows for width 160, or 288 rows.
ThermalReader::ThermalReader(int width, int height)
    : width_(width), height_(height), flags_(width == 160 ? 240 : height, false) {
  frame.raw.assign(static_cast<std::size_t>(width) * height, 0);
}

bool ThermalReader::feed(const QByteArray& datagram) {
  return width_ == 384 ? feedWideRows(datagram) : feedLineRecords(datagram);
}

bool ThermalReader::complete() const {
  // Without started_, slots gathered from the middle of a frame could pass for a whole one.
  return started_ && std::all_of(flags_.begin(), flags_.end(), [](bool f) { return f; });
}

bool ThermalReader::feedLineRecords(const QByteArray& d) {
  const int records = static_cast<int>(d.size()) / 164;
  if (records < 1) return false;
  const int segment = static_cast<signed char>(d[0]);
  const int line = static_cast<signed char>(d[1]);
  const bool start = width_ == 80 ? line == 0 : segment == 0 && line == 0;
  if (start) {
    started_ = true;
    std::fill(flags_.begin(), flags_.end(), false);
    frame.sensorValue = big16(d, 2);
    frame.holdByte = static_cast<unsigned char>(d[167]);
    frame.flameLevel = width_ == 160 ? big16(d, 330) : -1;
  }
  const int first = width_ == 80 ? line : line + 60 * segment;
  for (int k = 0; k < records; ++k) {
    const int slot = first + k;
    // Records that point outside the picture are skipped, and the others in the datagram still
    // count.
    if (slot < 0 || slot >= static_cast<int>(flags_.size())) continue;
    // 80 pixels a slot: a row of 80x60, half a row of 160x120; either way at slot x 80.
    for (int i = 0; i < 80; ++i)
      frame.raw[static_cast<std::size_t>(slot) * 80 + i] =
          static_cast<std::uint16_t>(big16(d, k * 164 + 4 + 2 * i));
    flags_[static_cast<std::size_t>(slot)] = true;
  }
  return complete();
}

bool ThermalReader::feedWideRows(const QByteArray& d) {
  if (d.size() < 8) return false;
  const int k = static_cast<unsigned char>(d[6]);
  const int last = static_cast<unsigned char>(d[7]);
  // The index counts down, so the highest one opens the frame.
  if (k == last) {
    started_ = true;
    std::fill(flags_.begin(), flags_.end(), false);
  }
  for (int r = 0; r < 2; ++r) {
    // Index 144 holds rows 0 and 1, index 1 holds rows 286 and 287; index 0 would fall below the
    // picture and is skipped.
    const int row = 288 - 2 * k + r;
    if (row < 0 || row >= 288) continue;
    const int at = 8 + r * 772 + 4;
    for (int x = 0; x < 384; ++x)
      frame.raw[static_cast<std::size_t>(row) * 384 + x] =
          static_cast<std::uint16_t>(big16(d, at + 2 * x));
    flags_[static_cast<std::size_t>(row)] = true;
  }
  return complete();
}

QList<VisiblePicture> assembleVisible(const QList<QByteArray>& chunks) {
  QList<VisiblePicture> pictures;
  std::map<int, QByteArray> parts;  // by chunk index
  int currentId = -1;
  int last = -1;
  QList<int> order;
  for (const QByteArray& c : chunks) {
    if (c.size() <= 12) continue;
    const int id = big16(c, 4);
    const int index = static_cast<unsigned char>(c[6]);
    // A new id discards an unfinished picture, so a lost chunk costs that picture alone.
    if (id != currentId) {
      currentId = id;
      parts.clear();
      order.clear();
      last = static_cast<unsigned char>(c[7]);
    }
    order.append(index);
    parts[index] = c.mid(8, 1420);
    // Indexes run from 0 to last, so last = 2 needs three different chunks; a repeated one
    // replaces its entry.
    if (static_cast<int>(parts.size()) == last + 1) {
      VisiblePicture p;
      p.frameId = id;
      p.indexOrder = order;
      // The highest index carries the beginning of the stream.
      for (int i = last; i >= 0; --i) p.jpeg += parts[i];
      pictures.append(p);
      parts.clear();
      order.clear();
      currentId = -1;
    }
  }
  return pictures;
}
