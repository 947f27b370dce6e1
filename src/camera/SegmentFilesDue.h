#pragma once

#include <QString>

// The files of a recorder's open segment that could not be made when it
// started (its day folder not there yet at midnight, a full disk). The
// recorder tries them again on each pass while the segment lasts, so a
// segment begun in such a gap records from the first pass that can.
struct SegmentFilesDue {
  QString base;  // the segment's base path, without extension
  bool bin = false;
  bool video = false;
  bool info = false;
};
