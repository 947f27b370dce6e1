#pragma once

#include <QString>

class CDlgLive;
class ViewRecord;

// The ring of the last 100 event recordings: sections "EVENT0" to "EVENT99"
// of "Event.ini" (ViewRecord::m_strEventPath), and in the main settings file
// "SET"/"EVENTCNT", the position after the last entry written. The review
// lists, opens and deletes the entries.
//
// User-interface thread only (the units' ticks). A ring file that cannot be
// read whole is never written over: the entry is not saved, and the operator
// gets a notice naming the file, once until an entry is saved again; so does
// a ring position that the settings file does not take.
namespace eventring {
inline constexpr int kEntries = 100;

// What the operator is told when the ring (`path`: "Event.ini") did not take
// a change. `language` is the view's language flag: 0 English, anything else
// Korean.
QString notSavedText(int language, const QString& path);
// What the operator is told when an entry went into the ring but the main
// settings file (`path`) did not take the ring position after it: the entry
// is listed, but the next start reads the old position from that file, so
// later entries may go over entries that are still listed.
QString positionNotSavedText(int language, const QString& path);
// What the review says when it cannot read the ring file whole.
QString unreadableText(int language, const QString& path);
// The topic of the notices on the ring.
inline const QString kNoticeTopic = QStringLiteral("event-list");
}  // namespace eventring

// Writes one entry at the view's ring position (ViewRecord::m_nEventCnt):
// CAM, NAME, DATE, TIME, PATH, ROI and TEMP ("%.1f") in section
// "EVENT<position>", then "EVENTCNT" = position + 1; the position then moves
// on, from 99 back to 0. A stored position outside 0 to 99 counts as 0. The
// section goes first, so that a stop between the two leaves no listed entry
// that was never written; when it cannot be saved the position stays, and the
// next entry takes its place. Does nothing without g_pViewRecord.
void WriteEventLog(int cameraIndex, const QString& name, const QString& date, const QString& time,
                   const QString& path, int roi, float temperature);

// The tick's event-log step: when the unit's event recording asked for its
// ring entry (m_bEventLogPending), writes it with the day folder, base name
// and path fixed when that recording started, sets the unit's info path to
// its .ini and clears the request. Takes unit.m_lock for the copy (call it
// without holding the lock); the files are written after the lock is let go.
// True when an entry was due.
bool WritePendingEventLog(CDlgLive& unit);
