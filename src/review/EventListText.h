#pragma once

#include <QByteArray>

class ReviewEventLog;

// The "Make File" export of the listed events: one line per entry in table
// order, "DATE TIME CAM:n ROI:n Temp:t " and a single LF, no header, in the
// system's 8-bit encoding.
QByteArray eventListText(const ReviewEventLog& log);
