#pragma once

#include <QString>

// The files of a recorder's open segment that could not be made when it
// started (its folder could not be made: the record root not there yet, no
// inode left; a full disk). The recorder tries them again, with the folder,
// on each pass while the segment lasts, so a segment begun in such a gap
// records from the first pass that can.
struct SegmentFilesDue {
  QString root;  // the record root the segment started under
  QString base;  // the segment's base path, without extension
  bool bin = false;
  bool video = false;
  bool info = false;
  bool any() const { return bin || video || info; }
};
