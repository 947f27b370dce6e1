#include "review/ReviewEventLog.h"

#include <algorithm>

#include "camera/ViewRecord.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/TextNumber.h"

namespace {

QString sectionName(int index) { return QStringLiteral("EVENT") + QString::number(index); }

void writeSection(IniFile& ring, int index, const EventRecord& e) {
  const QString section = sectionName(index);
  ring.setValue(section, u"CAM", QString::number(e.CAM));
  ring.setValue(section, u"NAME", e.NAME);
  ring.setValue(section, u"DATE", e.DATE);
  ring.setValue(section, u"TIME", e.TIME);
  ring.setValue(section, u"PATH", e.PATH);
  ring.setValue(section, u"ROI", QString::number(e.ROI));
  ring.setValue(section, u"TEMP", textnum::fixed(e.TEMP, 1));
}

// The same ring entry: every field the ring stores.
bool sameEntry(const EventRecord& a, const EventRecord& b) {
  return a.CAM == b.CAM && a.NAME == b.NAME && a.DATE == b.DATE && a.TIME == b.TIME &&
         a.PATH == b.PATH && a.ROI == b.ROI && a.TEMP == b.TEMP;
}

}  // namespace

void ReviewEventLog::ReadEventLog() {
  table_.fill(EventRecord{});
  const IniFile ring(view_.m_strEventPath);
  const bool whole = ring.readState() == IniFile::ReadState::Missing ||
                     ring.readState() == IniFile::ReadState::Read;
  faultPath_ = whole ? QString() : view_.m_strEventPath;
  faultWasSave_ = false;
  read_ = std::clamp(int(view_.m_nEventCnt), 0, kRingEntries);
  for (int k = 0; k < read_; ++k) {
    const QString section = sectionName(k);
    EventRecord& e = table_[size_t(k)];
    e.CAM = ring.has(section, u"CAM") ? ring.intValue(section, u"CAM") : -1;
    if (ring.has(section, u"NAME")) e.NAME = ring.value(section, u"NAME");
    if (ring.has(section, u"DATE")) e.DATE = ring.value(section, u"DATE");
    if (ring.has(section, u"TIME")) e.TIME = ring.value(section, u"TIME");
    if (ring.has(section, u"PATH")) e.PATH = ring.value(section, u"PATH");
    e.LABEL = e.DATE + u'_' + e.TIME + QStringLiteral("_Cam") + QString::number(qint64(e.CAM) + 1);
    if (ring.has(section, u"ROI")) e.ROI = ring.intValue(section, u"ROI");
    if (ring.has(section, u"TEMP")) e.TEMP = float(ring.doubleValue(section, u"TEMP"));
  }
}

QStringList ReviewEventLog::labels() const {
  QStringList out;
  for (int i = 0; i < listedCount(); ++i) out << table_[size_t(i)].LABEL;
  return out;
}

QString ReviewEventLog::recordingPath(int row) const {
  if (row < 0 || row >= listedCount()) return {};
  return table_[size_t(row)].PATH + QStringLiteral(".bin");
}

int ReviewEventLog::findEntry(const EventRecord& wanted, int row) const {
  const int listed = listedCount();
  if (row < listed && sameEntry(table_[size_t(row)], wanted)) return row;
  for (int i = 0; i < listed; ++i)
    if (sameEntry(table_[size_t(i)], wanted)) return i;
  return -1;
}

bool ReviewEventLog::DeleteEvent(int row) {
  if (row < 0 || row >= read_) return false;
  // The cameras go on logging while the review is open: the ring is read
  // again, so that an entry logged since is kept and the chosen one is found
  // where it is now (or not at all, once the ring has moved over it).
  const EventRecord chosen = table_[size_t(row)];
  const std::array<EventRecord, kTableSize> listed = table_;
  const int listedBefore = read_;
  ReadEventLog();
  // Rewriting the sections from a table that lacks what could not be read
  // would lose those entries; and lowering the position alone would drop a
  // listed entry from the list though its section stays. Nothing changes,
  // the list included: what could be read now is no better than what it
  // shows.
  if (!faultPath_.isEmpty()) {
    table_ = listed;
    read_ = listedBefore;
    faultWasSave_ = true;
    return true;
  }
  row = findEntry(chosen, row);
  if (row < 0) return true;
  const int count = listedCount() - 1;
  // Paths not set yet: never write beside the working folder.
  if (view_.m_strIniPath.isEmpty() || view_.m_strEventPath.isEmpty()) {
    view_.m_nEventCnt = count;
    read_ = count;
    return true;
  }

  // The last ring section stays as it is: the slots after the listed ones
  // hold fresh records and are written as such. The sections go first: a
  // ring that does not take them keeps the entry, and so does the position
  // and the table as the ring holds it.
  const int last = kRingEntries - 1;
  if (row < last) {
    std::array<EventRecord, kTableSize> shifted = table_;
    for (int i = row; i < last; ++i) shifted[size_t(i)] = shifted[size_t(i) + 1];
    const bool saved = updateIniFile(view_.m_strEventPath, [&](IniFile& ring) {
      for (int i = row; i < last; ++i) writeSection(ring, i, shifted[size_t(i)]);
    });
    if (!saved) {
      faultPath_ = view_.m_strEventPath;
      faultWasSave_ = true;
      return true;
    }
    table_ = shifted;
  }
  view_.m_nEventCnt = count;
  read_ = count;
  if (!writeProfileString(view_.m_strIniPath, u"SET", u"EVENTCNT", QString::number(count))) {
    faultPath_ = view_.m_strIniPath;
    faultWasSave_ = true;
  }
  return true;
}
