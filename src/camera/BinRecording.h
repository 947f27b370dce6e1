#pragma once

#include <QString>
#include <cstdint>

// File operations of a thermal recording (.bin). Each call opens, writes and
// closes the file, so a recording survives a crash up to its last complete
// frame. No folder is ever made; nothing throws.
namespace binrecording {

// Starts a segment at `path` for frames of width x height:
//  - no file yet: creates it with its header;
//  - a recording of the same frame size (a segment begun earlier in the same
//    second): keeps its frames and drops a partly written last frame, so the
//    new frames follow on;
//  - anything else there, or a file that cannot be written: left alone.
// True when frames may be appended to `path`.
bool beginSegment(const QString& path, int width, int height);

// Appends one frame of `count` tenths to an existing file (never creates it):
// the whole frame or nothing. A short or failed write (a full disk, a size
// limit) cuts the file back to its last whole frame, and so does a part frame
// found at its end. False when the file cannot be opened or written.
bool appendFrame(const QString& path, const int16_t* tenths, int count);

}  // namespace binrecording
