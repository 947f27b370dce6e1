#pragma once

#include <QStringList>
#include <array>

#include "review/EventRecord.h"

class ViewRecord;

// The review's table of listed events: the event-ring sections below the
// view's ring position (ViewRecord::m_nEventCnt), read once when the review
// starts, and the deletion of one listed entry, which shifts the later
// entries down, rewrites their sections and saves the lowered position.
// Deleting an entry never touches its recording files.
//
// User-interface thread only (the camera units write the ring on the same
// thread). Entries the units log while the review is open are not read; a
// delete rewrites the sections from this table.
class ReviewEventLog {
 public:
  static constexpr int kTableSize = 200;
  static constexpr int kRingEntries = 100;

  explicit ReviewEventLog(ViewRecord& view) : view_(view) {}

  // Fills the table from "Event.ini" for ring positions 0 to count - 1.
  void ReadEventLog();
  // The number of listed entries: the view's ring position, within 0 to 100.
  int listedCount() const;
  // Labels of the listed entries, in order (the event list box).
  QStringList labels() const;
  const EventRecord& entry(int index) const { return table_[size_t(index)]; }
  // The .bin of listed row `row`; empty for a row that is not listed.
  QString recordingPath(int row) const;
  // Deletes listed row `row` (nothing happens, false, for any other row).
  bool DeleteEvent(int row);

 private:
  ViewRecord& view_;
  std::array<EventRecord, kTableSize> table_{};
};
