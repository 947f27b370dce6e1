#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <mutex>

#include "app/DiskSpace.h"
#include "app/RecordHousekeeper.h"
#include "camera/DateTimeNames.h"

class InfoPanelField;
class InfoPanelHost;

// The information panel at the top right of the main window: clock, connected
// cameras, free disk space, link and inspection states, four paging buttons.
// Behind it run the housekeeping timers: the one-second tick (clock names, day
// change, plant outputs), the disk watch every 10 s and the automatic page
// shift. Lives on the user-interface thread; only dateTimeNames() may be
// called from other threads. The folder work (today's folders, the clean-up
// walk, the disk watch's erases) runs on the housekeeping worker; the new
// date goes to the recorders only once its folders exist.
class CDlgInfo : public QWidget {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;
  enum class PageButton { StepBack, ShiftBack, StepForward, ShiftForward };

  // The host must outlive the panel.
  explicit CDlgInfo(InfoPanelHost& host, QWidget* parent = nullptr);
  ~CDlgInfo() override;

  // Local time by default; tests give a fixed clock.
  void setClock(Clock clock) { clock_ = std::move(clock); }
  // statvfs by default.
  void setDiskSpaceQuery(DiskSpaceQuery query) { diskQuery_ = std::move(query); }

  // Places the window at (work-area right - 260, 5), 250 x 230, and starts the
  // one-second tick (first run after 33 ms) and the disk watch (after 66 ms).
  void OnInitDialog();
  // Linking and the settings window's Apply: stops the automatic page shift and
  // starts it again when SHIFT_AUTO is set, every SHIFT_SPEED seconds (at least 1).
  void restartPageShift();

  // Thread-safe copy of the clock names, all from the same second.
  DateTimeNames dateTimeNames() const;
  // The date whose folders the housekeeping worker has made (empty before the
  // first day change is done). Until it is today, the host keeps the names it
  // was last given.
  QString readyDate() const { return readyDate_; }
  // No folder work waiting or running, and no disk watch between its steps.
  bool housekeepingIdle() const { return housekeeper_.idle() && !diskRunning_; }

  void setInspection(bool on);      // "INSPECTION" or empty
  void setDatabaseLinked(bool on);  // "LINK" or "-"
  void setPlcLinked(bool on);       // "LINK" or "-"

  // Timer handlers; public so that the view and the tests can run one pass.
  void onSecondTick();
  void onDiskWatch();
  void onPageShift();
  void pageButtonDown(PageButton button);
  void pageButtonUp(PageButton button);

  // Housekeeping of the record tree (see RecordTree.h for what is touched),
  // run on the housekeeping worker; keepGoing abandons a walk between folders.
  static void RemoveEmptyFolders(const QString& root, const QString& today,
                                 const recordtree::KeepGoing& keepGoing = recordtree::always);
  static void EraseAlwaysUserFiles(const QString& root, const QStringList& sparedDays,
                                   const recordtree::KeepGoing& keepGoing = recordtree::always);
  static void EraseEventFiles(const QString& root, const QStringList& sparedDays,
                              const recordtree::KeepGoing& keepGoing = recordtree::always);
  // Day folders the erase never enters: today's, and yesterday's during the
  // first hour of the day while a segment begun before midnight may still be
  // written.
  QStringList sparedDays() const;

  static QString clockText(const QDateTime& now);
  static QString dateName(const QDate& date);

  int pageEnd() const { return m_bPageEnd; }
  bool pageShiftRunning() const { return pageShiftTimer_.isActive(); }
  int pageShiftPeriodMs() const { return pageShiftTimer_.interval(); }

  InfoPanelField* clockField() const { return clock_field_; }
  InfoPanelField* linkCountField() const { return linkCount_; }
  InfoPanelField* hardField() const { return hard_; }
  InfoPanelField* databaseField() const { return database_; }
  InfoPanelField* plcField() const { return plc_; }
  InfoPanelField* inspectionField() const { return inspection_; }
  InfoPanelField* pageButtonField(PageButton button) const;

  static QString diskStillLowQuestion();
  static QString diskStillLowNotice();

 private:
  void buildItems();
  void onDayFoldersReady(const QString& date);
  // The disk watch's steps after the worker's erases, on this thread.
  void onAlwaysUserErased(std::optional<double> percent, bool stillLow);
  void onEventsErased(std::optional<double> percent, bool stillLow);
  void finishDiskWatch(std::optional<double> percent);

  InfoPanelHost& host_;
  Clock clock_;
  DiskSpaceQuery diskQuery_;

  mutable std::mutex namesLock_;  // shared with the camera workers' reads
  QString m_strTime;
  QString m_strDate;
  QString m_strLongDate;
  QString m_strPrevDate;  // UI thread only
  QString readyDate_;     // UI thread only
  int m_bPageEnd = 0;
  bool diskRunning_ = false;  // from a disk watch's start to its last step

  QTimer secondTimer_;     // timer 0
  QTimer diskTimer_;       // timer 1
  QTimer pageShiftTimer_;  // timer 2

  InfoPanelField* clock_field_ = nullptr;     // 1004
  InfoPanelField* linkCount_ = nullptr;       // 1011
  InfoPanelField* hard_ = nullptr;            // 1010
  InfoPanelField* database_ = nullptr;        // 1013
  InfoPanelField* plc_ = nullptr;             // 1014
  InfoPanelField* inspection_ = nullptr;      // 1012
  InfoPanelField* buttonBack_ = nullptr;      // 1005
  std::array<InfoPanelField*, 4> buttons_{};  // 1006 to 1009

  RecordHousekeeper housekeeper_{this};
};
