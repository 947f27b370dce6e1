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
// thread, also while the review is open). A delete reads the ring again first,
// so that it never overwrites an entry logged since the last read.
class ReviewEventLog {
 public:
  static constexpr int kTableSize = 200;
  static constexpr int kRingEntries = 100;

  explicit ReviewEventLog(ViewRecord& view) : view_(view) {}

  // Fills the table from "Event.ini" for ring positions 0 to count - 1. A
  // ring file that cannot be read whole lists what could be read of it.
  void ReadEventLog();
  // The file that failed the last read or delete (the ring could not be read
  // whole, or a change to it or to the ring position was not saved); empty
  // when none did.
  const QString& faultPath() const { return faultPath_; }
  // Whether that fault was a failed save (else the ring was not read whole).
  bool faultWasSave() const { return faultWasSave_; }
  // The number of listed entries: the view's ring position, within 0 to 100,
  // as the last read or delete found it. Entries the cameras log later are
  // not listed until the next read, so every listed entry is one the table
  // holds.
  int listedCount() const { return read_; }
  // Labels of the listed entries, in order (the event list box).
  QStringList labels() const;
  const EventRecord& entry(int index) const { return table_[size_t(index)]; }
  // The .bin of listed row `row`; empty for a row that is not listed.
  QString recordingPath(int row) const;
  // Deletes the entry shown in row `row` of the last read: the ring is read
  // again and that entry deleted where it now is; when the ring no longer
  // holds it, nothing is deleted. True when the table was read again (the
  // list is to be refilled); false, with nothing changed, for a row that was
  // not listed. A ring that cannot be read whole, or cannot be saved, keeps
  // every entry and the position as they were (faultWasSave() then says so).
  bool DeleteEvent(int row);

 private:
  int findEntry(const EventRecord& wanted, int row) const;

  ViewRecord& view_;
  std::array<EventRecord, kTableSize> table_{};
  int read_ = 0;  // entries listed by the last read
  QString faultPath_;
  bool faultWasSave_ = false;
};
