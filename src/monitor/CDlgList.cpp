/*
 * Shows the cameras as table rows and keeps them current. FillCameraList() builds the rows from
 * the units in the view record; after that a timer refreshes the ROI counts and repaints, and the
 * delegate takes each row's colour from the live unit as it draws. The "#" cell is the only link
 * from a row back to its camera, so the handlers go through rowCamera() and not the row number.
 * The group filter, the address dialog and Reload all end in a full refill. OnInitDialog() has to
 * run before the first fill, because it creates the columns.
 */
#include "monitor/CDlgList.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/EnterEscKeys.h"
#include "platform/ColorRef.h"
#include "platform/MessageService.h"
#include "widgets/WindowOrder.h"

namespace {

// The widths add up to 555 of the list's 585 pixels, which leaves 30 for the frame and a scroll
// bar.
constexpr int kColumnWidths[CDlgList::kColumns] = {35, 135, 135, 140, 50, 60};
const char* const kColumnTitles[CDlgList::kColumns] = {"#", "Name", "Group", "IP", "ROI", "Dual"};

// Colours each cell from its camera's state as it is drawn, so a repaint
// alone brings the rows up to date.
class CameraRowDelegate : public QStyledItemDelegate {
 public:
  explicit CameraRowDelegate(CDlgList& list) : QStyledItemDelegate(&list), list_(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills the option from the item, so it goes first and the colours set below
    // stay.
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = colorref::toQColor(list_.RowBackColor(index.row()));
    option->palette.setColor(QPalette::Text, Qt::black);
  }

 private:
  CDlgList& list_;
};

// The caller hands the item to the table with setItem(), which then owns it.
QTableWidgetItem* centred(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

CDlgList::CDlgList(ViewRecord& view, QWidget* parent) : QWidget(parent), view_(view) {
  list_ = new QTableWidget(this);
  group_ = new QComboBox(this);
  reload_ = new QPushButton(QStringLiteral("Reload"), this);
  reload_->setGeometry(5, 1, 80, 24);
  list_->setItemDelegate(new CameraRowDelegate(*this));
  // A double-click anywhere in the list counts, not only on a cell: the
  // viewport's mouse events are seen before the table's.
  list_->viewport()->installEventFilter(this);
  // The operator's choice only: refilling the box must not refill the list.
  connect(group_, &QComboBox::activated, this, &CDlgList::OnCbnSelchangeGroup);
  connect(reload_, &QPushButton::clicked, this, &CDlgList::OnBnClickedReload);
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &CDlgList::OnTimer);
}

void CDlgList::OnInitDialog() {
  LayoutControls();

  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(20);
  font.setWeight(QFont::Thin);
  list_->setFont(font);

  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->setColumnCount(kColumns);
  QStringList titles;
  for (const char* title : kColumnTitles) titles << QString::fromLatin1(title);
  list_->setHorizontalHeaderLabels(titles);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // The style's minimum would widen the narrow "#" column.
  list_->horizontalHeader()->setMinimumSectionSize(1);
  for (int c = 0; c < kColumns; ++c) list_->setColumnWidth(c, kColumnWidths[c]);

  timer_.start();
}

// The lower of the two limits wins: a work bottom of 1040 gives 960, a form bottom of 900 gives
// 890, so the panel is 890 high and the list 850. Until FitIntoForm() is called, formBottom_ is
// the largest int and the work area decides. std::max keeps a tiny window from giving a negative
// height.
void CDlgList::LayoutControls() {
  const int height = std::min(view_.m_nWorkBottom - 80, formBottom_ - 5 - 5);
  setGeometry(5, 5, 595, std::max(0, height));
  list_->setGeometry(5, 35, 585, std::max(0, height - 40));
  group_->setGeometry(90, 1, 500, 20);
}

void CDlgList::FitIntoForm(int formBottom) {
  formBottom_ = formBottom;
  if (list_) LayoutControls();
}

int CDlgList::shiftEnd() const { return view_.m_nShiftEnd; }

// Row numbers and camera indexes part company as soon as a camera is skipped: if only cameras 0
// and 2 of three belong to the group, rows 0 and 1 show "#" 1 and 3.
void CDlgList::FillCameraList(int count, int group) {
  list_->setRowCount(0);
  count = std::clamp(count, 0, ViewRecord::kCameraCount);
  int row = 0;
  for (int b = 0; b < count; ++b) {
    const CDlgLive* unit = view_.m_pLive[b];
    if (!unit) continue;
    if (group != 0 && unit->m_nGroup != group) continue;
    const int g = unit->m_nGroup;
    // A group number outside the name table gives an empty cell instead of a read past its end.
    const QString groupName =
        g > 0 && g < ViewRecord::kGroupNames ? view_.m_strGroupName[g] : QString();
    list_->insertRow(row);
    list_->setItem(row, kNumber, centred(QString::number(b + 1)));
    list_->setItem(row, kName, centred(unit->m_strPos));
    list_->setItem(row, kGroup, centred(groupName));
    list_->setItem(row, kAddress, centred(unit->m_strIP));
    list_->setItem(row, kRoi, centred(QString()));
    list_->setItem(row, kDual, centred(unit->m_bDual ? QStringLiteral("O") : QString()));
    ++row;
  }

  // "ALL" lands at index 0 and group g at index g, so the box index can serve directly as the
  // filter value.
  group_->clear();
  group_->addItem(QStringLiteral("ALL"));
  for (int g = 1; g < ViewRecord::kGroupNames; ++g) group_->addItem(view_.m_strGroupName[g]);
  group_->setCurrentIndex(group);
}

// Reads the index back from the cell text: "3" gives camera 2. Text that is no number converts to
// 0 and so also gives -1.
int CDlgList::rowCamera(int row) const {
  if (row < 0 || row >= list_->rowCount()) return -1;
  const QTableWidgetItem* item = list_->item(row, kNumber);
  return item ? item->text().toInt() - 1 : -1;
}

std::uint32_t CDlgList::RowBackColor(int row) const {
  const int camera = rowCamera(row);
  if (camera < 0 || camera >= ViewRecord::kCameraCount || !view_.m_pLive[camera])
    return kNotConnected;
  const CDlgLive& unit = *view_.m_pLive[camera];
  if (!unit.m_bConnected) return kNotConnected;
  // The link state has been checked first, so an alarm level left on a disconnected camera does
  // not colour its row.
  switch (unit.m_nAlarmLevel.load()) {
    case 1:
      return kWarning;
    case 2:
      return kDanger;
    default:
      return kConnected;
  }
}

// Updates only the ROI cells of connected cameras; a disconnected one keeps its last count until
// the next refill.
void CDlgList::OnTimer() {
  std::unordered_map<int, int> rowOf;
  // Maps camera to row, since a group filter makes the two differ. Cameras filtered out are
  // missing from the map and are skipped below.
  for (int row = 0; row < list_->rowCount(); ++row) rowOf.emplace(rowCamera(row), row);
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    CDlgLive* unit = view_.m_pLive[i];
    if (!unit || !unit->m_bConnected) continue;
    const auto found = rowOf.find(i);
    if (found == rowOf.end()) continue;
    int roiCount = 0;
    {
      // The count is copied under the unit's lock, and the table is touched only after it is
      // released.
      std::lock_guard<std::mutex> hold(unit->m_lock);
      roiCount = unit->m_nRoiCnt;
    }
    if (QTableWidgetItem* cell = list_->item(found->second, kRoi))
      cell->setText(QString::number(roiCount));
  }
  // Repaints even when no text changed, because the delegate picks up link and alarm changes only
  // while drawing.
  list_->viewport()->update();
}

void CDlgList::OnNMDblclkCameraList() {
  // The list stays usable under a dialog of the second window or of a set-up
  // window: that dialog comes forward instead of a second one opening.
  if (forwardRunningDialog(this)) return;
  // selectedRows() promises no order, so the topmost row is searched for.
  int first = -1;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows())
    if (first < 0 || index.row() < first) first = index.row();
  if (first < 0) return;
  const int camera = rowCamera(first);
  if (addressDialog_ && camera >= 0 && camera < ViewRecord::kCameraCount) addressDialog_(camera);
  // The dialog may have changed the name, address or group, so the rows are rebuilt whatever its
  // result.
  refill();
}

void CDlgList::OnCbnSelchangeGroup(int index) {
  groupFilter_ = index;
  refill();
}

void CDlgList::setRepaintWindows(QWidget* grid, QWidget* second) {
  grid_ = grid;
  second_ = second;
}

// The QPointers turn null when a window is destroyed, so a closed grid is skipped like a hidden
// one.
void CDlgList::repaintGrids() {
  for (QWidget* window : {grid_.data(), second_.data()}) {
    if (!window || !window->isVisible()) continue;
    window->hide();
    window->show();
  }
}

// The order matters: links are stopped first, then the settings are read, then the rows are
// rebuilt from the new values. Any answer but OK leaves everything as it was.
void CDlgList::OnBnClickedReload() {
  if (forwardRunningDialog(this)) return;
  const MsgAnswer answer = messageBox(
      QStringLiteral("카메라 데이터를 불러 오기위해 모든 연결을 해지합니다.\n 계속 진행할까요?"),
      QStringLiteral("확인!"), MsgButtons::OkCancel);
  if (answer != MsgAnswer::Ok) return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (int i = 0; i < view_.m_nCameraCount; ++i) {
    CDlgLive* unit = view_.m_pLive[i];
    if (!unit || !unit->m_bConnected) continue;
    unit->StopLink();
    repaintGrids();
  }
  QApplication::restoreOverrideCursor();

  if (loader_) loader_();
  refill();
}

bool CDlgList::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      OnNMDblclkCameraList();
      return true;
    case QEvent::MouseButtonPress:
      // A click where no row is would clear the selection on its release, and
      // the double-click it starts would then find no row to open.
      pressOffRows_ =
          !list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid();
      return pressOffRows_;
    // Swallows the release that belongs to an off-row press, so the table does not see half a
    // click. The flag is cleared here, and later releases pass through.
    case QEvent::MouseButtonRelease:
      if (!pressOffRows_) break;
      pressOffRows_ = false;
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void CDlgList::keyPressEvent(QKeyEvent* event) {
  if (enteresc::swallow(*event)) return;
  QWidget::keyPressEvent(event);
}
