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

namespace {

constexpr int kTextWidthPx = 420;
constexpr int kIconPx = 32;

bool english(int language) { return language == 0; }

// Where the window's top-left goes to stand centred over `over`, or over the
// screen, and wholly on that screen.
QPoint centredPlace(QSize size, const QWidget* over) {
  const bool onScreen = over && over->isVisible() && !over->isMinimized();
  const QScreen* screen = onScreen ? over->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  QRect place(QPoint(0, 0), size);
  place.moveCenter(onScreen ? over->frameGeometry().center() : area.center());
  place.moveRight(std::min(place.right(), area.right()));
  place.moveBottom(std::min(place.bottom(), area.bottom()));
  place.moveLeft(std::max(place.left(), area.left()));
  place.moveTop(std::max(place.top(), area.top()));
  return place.topLeft();
}

}  // namespace

NoticeWindow::NoticeWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
  setWindowTitle(CMainFrame::frameTitle());
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  rowsLayout_ = new QVBoxLayout;
  layout->addLayout(rowsLayout_);
  close_ = new QPushButton(this);
  close_->setAutoDefault(false);
  layout->addWidget(close_, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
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
  row.text->setFixedWidth(kTextWidthPx);
  row.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row.status = new QLabel(box);
  grid->addWidget(row.icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(row.text, 0, 1);
  grid->addWidget(row.status, 1, 1);
  rowsLayout_->addWidget(box);
  rows_.push_back(row);
  return rows_.back();
}

void NoticeWindow::post(const Notice& notice, const QWidget* over, const QDateTime& at) {
  Row& row = rowFor(notice.topic);
  if (notice.fault) ++row.failures;
  const QStyle::StandardPixmap icon =
      notice.fault ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
  row.icon->setPixmap(style()->standardIcon(icon).pixmap(kIconPx, kIconPx));
  row.text->setText(notice.text);
  row.status->setText(statusText(notice.language, at, row.failures));
  close_->setText(english(notice.language) ? QStringLiteral("OK") : QStringLiteral("확인"));
  bringUp(over);
}

void NoticeWindow::bringUp(const QWidget* over) {
  adjustSize();
  if (!isVisible()) {
    move(centredPlace(size(), over));
    show();
  } else if (isMinimized()) {
    showNormal();
  }
  raise();
}

void NoticeWindow::closeEvent(QCloseEvent* event) {
  for (Row& row : rows_) delete row.text->parentWidget();
  rows_.clear();
  event->accept();
}
