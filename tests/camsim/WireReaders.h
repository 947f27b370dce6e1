#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <vector>

// Minimal readers of the camera's datagrams, written from the wire tables
// independently of the stand-in, so that a wrong byte on its side shows.

struct DecodedFrame {
  std::vector<std::uint16_t> raw;  // row-major
  int sensorValue = -1;            // bytes 2-3 of the frame start (80 and 160 wide)
  int holdByte = -1;               // byte 167
  int flameLevel = -1;             // bytes 330-331 (160 wide)
};

// Feeds thermal datagrams in arrival order; returns true once a frame that
// began with its frame-start datagram is complete (then `frame` holds it).
class ThermalReader {
 public:
  ThermalReader(int width, int height);
  bool feed(const QByteArray& datagram);
  DecodedFrame frame;

 private:
  bool feedLineRecords(const QByteArray& d);
  bool feedWideRows(const QByteArray& d);
  bool complete() const;

  int width_;
  int height_;
  bool started_ = false;
  std::vector<bool> flags_;
};

// Reassembles JPEG pictures from visible chunks sent last index first.
struct VisiblePicture {
  int frameId = -1;
  QList<int> indexOrder;  // chunk indexes in arrival order
  QByteArray jpeg;
};

QList<VisiblePicture> assembleVisible(const QList<QByteArray>& chunks);

inline int big16(const QByteArray& d, int at) {
  if (at + 1 >= d.size()) return 0;
  return (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]);
}
