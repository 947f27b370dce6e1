#pragma once

#include <QString>

class CDlgLive;
class ViewRecord;

// The ring of the last 100 event recordings: sections "EVENT0" to "EVENT99"
// of "Event.ini" (ViewRecord::m_strEventPath), and in the main settings file
// "SET"/"EVENTCNT", the position after the last entry written. The review
// lists, opens and deletes the entries.
//
// User-interface thread only (the units' ticks). File writes are not checked:
// an entry that cannot be written is lost without a message.
namespace eventring {
inline constexpr int kEntries = 100;
}

// Writes one entry at the view's ring position (ViewRecord::m_nEventCnt):
// "EVENTCNT" = position + 1, then CAM, NAME, DATE, TIME, PATH, ROI and TEMP
// ("%.1f") in section "EVENT<position>"; the position then moves on, from 99
// back to 0. A stored position outside 0 to 99 counts as 0. Does nothing
// without g_pViewRecord.
void WriteEventLog(int cameraIndex, const QString& name, const QString& date, const QString& time,
                   const QString& path, int roi, float temperature);

// The tick's event-log step: when the unit's event recording asked for its
// ring entry (m_bEventLogPending), writes it with the day folder, base name
// and path fixed when that recording started, sets the unit's info path to
// its .ini and clears the request. Takes unit.m_lock for the copy (call it
// without holding the lock); the files are written after the lock is let go.
// True when an entry was due.
bool WritePendingEventLog(CDlgLive& unit);
