#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/MessageService.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The one window in which the program tells the operator of the faults it
// finds by itself (Notice): a row for each topic, holding the topic's last
// text, the time it came and how often the topic failed since the operator
// last closed the window. A later notice updates its row in place, so a
// fault that comes and goes never piles up windows.
//
// It blocks no window: the operator goes on working while it is up. Each
// notice brings it up where it can be read whole however many alarms are up:
// on a place of its own over the main window, which the alarm popups leave
// free, sized to its text; shown when hidden, restored when minimised, and
// in front of the windows it overlaps unless a dialog runs (windoworder).
// It never takes the keyboard: a key the operator meant for another window
// would otherwise answer it unseen (a box that took the focus as it came up
// was closed so by a Return typed a moment later). Its button and close box
// answer the mouse.
//
// Closing it forgets every row and count; the next notice opens it afresh.
// User-interface thread only.
class NoticeWindow : public QWidget {
 public:
  NoticeWindow();

  // Puts the notice in its topic's row (a new row for a new topic) with the
  // time `at`, counts a fault, and brings the window up at the top left of
  // `place` (screen coordinates; where empty, of the screen), each row's
  // text as wide as the place allows.
  void post(const Notice& notice, const QRect& place,
            const QDateTime& at = QDateTime::currentDateTime());

  // The rows as shown, in the order their topics first came.
  int rowCount() const { return int(rows_.size()); }
  QString rowText(int row) const;
  QString rowStatus(int row) const;
  int rowFailures(int row) const { return rows_[size_t(row)].failures; }

  // A row's line under its text: the time and, once the topic failed, how
  // often since the window was last closed.
  static QString statusText(int language, const QDateTime& at, int failures);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    QString topic;
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QLabel* status = nullptr;
    int failures = 0;
  };
  Row& rowFor(const QString& topic);
  void fitText(Row& row, const QRect& place);
  void bringUp(const QRect& place);

  std::vector<Row> rows_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QPushButton* close_ = nullptr;
};
