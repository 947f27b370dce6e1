#include "app/NoticeWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CMainFrame.h"
#include "widgets/WindowOrder.h"

namespace {

// A row's text is as wide as it reads on one line, within these bounds and
// the room of the window's place; a longer text wraps.
constexpr int kTextMinWidthPx = 240;
constexpr int kTextMaxWidthPx = 640;
constexpr int kIconPx = 32;
// Round the rows: the layout's margins, the icon and the spacing beside it.
constexpr int kChromePx = 3 * 11 + kIconPx + 6;
constexpr int kPlaceMarginPx = 8;

bool english(int language) { return language == 0; }

}  // namespace

NoticeWindow::NoticeWindow()
    : QWidget(nullptr, windoworder::flags(windoworder::Role::AlarmWindow)) {
  setWindowTitle(CMainFrame::frameTitle());
  setAttribute(Qt::WA_QuitOnClose, false);
  windoworder::belongToMainWindow(*this);
  auto* layout = new QVBoxLayout(this);
  rowsLayout_ = new QVBoxLayout;
  layout->addLayout(rowsLayout_);
  close_ = new QPushButton(this);
  close_->setAutoDefault(false);
  layout->addWidget(close_, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  // A popup the operator dragged over its place does not bury it.
  connect(&windoworder::Events::instance(), &windoworder::Events::popupsRestacked, this, [this] {
    if (isVisible() && !runningDialog()) raise();
  });
}

QString NoticeWindow::statusText(int language, const QDateTime& at, int failures) {
  const QString time = at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
  if (failures <= 0) return time;
  if (english(language))
    return failures == 1
               ? QStringLiteral("%1 · failed once since this window was last closed").arg(time)
               : QStringLiteral("%1 · failed %2 times since this window was last closed")
                     .arg(time)
                     .arg(failures);
  return QStringLiteral("%1 · 이 창을 닫은 뒤 %2번 실패").arg(time).arg(failures);
}

QString NoticeWindow::rowText(int row) const { return rows_[size_t(row)].text->text(); }

QString NoticeWindow::rowStatus(int row) const { return rows_[size_t(row)].status->text(); }

NoticeWindow::Row& NoticeWindow::rowFor(const QString& topic) {
  for (Row& row : rows_)
    if (row.topic == topic) return row;
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  Row row;
  row.topic = topic;
  row.icon = new QLabel(box);
  row.text = new QLabel(box);
  row.text->setWordWrap(true);
  row.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row.status = new QLabel(box);
  grid->addWidget(row.icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(row.text, 0, 1);
  grid->addWidget(row.status, 1, 1);
  rowsLayout_->addWidget(box);
  rows_.push_back(row);
  return rows_.back();
}

void NoticeWindow::post(const Notice& notice, const QRect& place, const QDateTime& at) {
  Row& row = rowFor(notice.topic);
  if (notice.fault) ++row.failures;
  const QStyle::StandardPixmap icon =
      notice.fault ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
  row.icon->setPixmap(style()->standardIcon(icon).pixmap(kIconPx, kIconPx));
  row.text->setText(notice.text);
  fitText(row, place);
  row.status->setText(statusText(notice.language, at, row.failures));
  close_->setText(english(notice.language) ? QStringLiteral("OK") : QStringLiteral("확인"));
  bringUp(place);
}

void NoticeWindow::fitText(Row& row, const QRect& place) {
  const int room =
      place.isEmpty() ? kTextMaxWidthPx : place.width() - 2 * kPlaceMarginPx - kChromePx;
  int widest = 0;
  for (const QString& line : row.text->text().split(u'\n'))
    widest = std::max(widest, row.text->fontMetrics().horizontalAdvance(line));
  row.text->setFixedWidth(std::clamp(widest + 2, kTextMinWidthPx,
                                     std::max(kTextMinWidthPx, std::min(room, kTextMaxWidthPx))));
}

void NoticeWindow::bringUp(const QRect& place) {
  adjustSize();  // a shown window keeps its client area's top left
  if (!isVisible()) {
    QRect free = place;
    if (free.isEmpty()) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      free = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    }
    // Its own place, which the alarm popups leave free: at the top left of
    // it, placed by its client area, which every window manager keeps where
    // it is asked, with the frame the main window has (this one is not
    // framed yet). Once shown it stays where it stands, moved or not.
    const QWidget* framed = windoworder::mainWindow();
    const QPoint client =
        framed ? framed->geometry().topLeft() - framed->frameGeometry().topLeft() : QPoint();
    setGeometry(QRect(free.topLeft() + QPoint(kPlaceMarginPx, kPlaceMarginPx) + client, size()));
    show();
  }
  windoworder::keepInSight(*this);
  // In front of the windows it overlaps, unless a dialog runs: the notice
  // never comes above the dialog the operator answers.
  if (!runningDialog()) raise();
}

void NoticeWindow::closeEvent(QCloseEvent* event) {
  for (Row& row : rows_) delete row.text->parentWidget();
  rows_.clear();
  event->accept();
}
