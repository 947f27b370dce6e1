/*
 * Lays out one page of camera cells under a band with a group selector, buttons and a trend plot.
 * Layout, paging and group changes all end in AssignCells, which places cameras through each
 * unit's m_nSubCell and asks their workers for pictures of the right look. DrawCamera later
 * fetches one camera's newest picture and repaints only that cell. Showing and resizing rerun
 * SetLayout, so geometry is settled before pictures are requested. Setup, tool and inspection
 * requests leave as signals; this window does not act on them itself.
 */
#include "monitor/CDlgSubView.h"

#include <QComboBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgInspectPW.h"
#include "monitor/DarkTheme.h"
#include "monitor/TrendPlotSetup.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/CiPlotX.h"
#include "widgets/WindowOrder.h"

namespace {

constexpr int kImageMargin = 40;  // picture width - image width
constexpr int kBarWidth = 49;
constexpr int kBarColumnsShown = 39;
// The thermal values coloured in display mode 0: 255 stays white.
constexpr int kPaletteEnd = 255;
constexpr std::uint32_t kIndicatorText = 0x808080;
// The plot starts right of the widest button row: column 9 begins at 5 + 9 * 45 = 410 and, 85
// wide, ends at 495.
constexpr int kPlotLeft = 635;
constexpr int kPlotTop = 9;
constexpr int kPlotBottom = 111;
constexpr int kInitialWidth = 1024;
constexpr int kInitialHeight = 768;

struct BandButton {
  const char* caption;  // UTF-8
  int row;
  int column;
  int width;
};

// Group selector row, layout row, paging and command row.
constexpr BandButton kLayoutButtons[] = {
    {"1", 1, 0, 40},  {"4", 1, 1, 40},  {"6", 1, 2, 40},  {"9", 1, 3, 40},
    {"16", 1, 4, 40}, {"25", 1, 5, 40}, {"36", 1, 6, 40}, {"49", 1, 7, 40},
};
// Paired by index with kLayoutButtons, so both lists must keep the same order. The code is not the
// caption: "6" selects code 10 and "9" selects code 3.
constexpr int kLayoutCodes[] = {1, 2, 10, 3, 4, 5, 6, 7};

constexpr int kRowTop[] = {9, 44, 77};
constexpr int kButtonHeight = 28;
constexpr int kColumnStep = 45;

}  // namespace

// makeBand runs before resize because a resize event leads to SetLayout, which uses plot_.
CDlgSubView::CDlgSubView(ViewRecord& view, QWidget* parent)
    : QWidget(parent, windoworder::flags(windoworder::Role::Owned,
                                         Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)),
      view_(view),
      cells_(*this, kIndicatorText) {
  setWindowTitle(QStringLiteral("Sub View"));
  darktheme::apply(*this);
  makeBand();
  resize(kInitialWidth, kInitialHeight);
}

CDlgSubView::~CDlgSubView() = default;

void CDlgSubView::makeBand() {
  group_ = new QComboBox(this);
  group_->setGeometry(5, kRowTop[0], 170, kButtonHeight);
  // The activated signal comes only from the user's choice, so refilling the list in
  // fillGroupSelector does not page or reassign cells.
  connect(group_, &QComboBox::activated, this, &CDlgSubView::OnCbnSelchangeGroup);

  auto add = [this](const QString& caption, int row, int column, int width) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(5 + column * kColumnStep, kRowTop[row], width, kButtonHeight);
    // A click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    buttons_.push_back(b);
    return b;
  };
  for (std::size_t i = 0; i < std::size(kLayoutButtons); ++i) {
    const BandButton& d = kLayoutButtons[i];
    const int code = kLayoutCodes[i];
    connect(add(QString::fromUtf8(d.caption), d.row, d.column, d.width), &QPushButton::clicked,
            this, [this, code] { SetLayout(code); });
  }
  // The double arrows read m_nShift when clicked, so a changed step applies without rebuilding the
  // band.
  connect(add(QStringLiteral("《《"), 2, 0, 40), &QPushButton::clicked, this,
          [this] { PageBack(view_.m_nShift); });
  connect(add(QStringLiteral("《"), 2, 1, 40), &QPushButton::clicked, this,
          [this] { PageBack(1); });
  connect(add(QStringLiteral("》"), 2, 2, 40), &QPushButton::clicked, this,
          [this] { PageForward(1); });
  connect(add(QStringLiteral("》》"), 2, 3, 40), &QPushButton::clicked, this,
          [this] { PageForward(view_.m_nShift); });
  connect(add(QStringLiteral("INS"), 0, 4, 40), &QPushButton::clicked, this,
          &CDlgSubView::OnBnClickedIns);

  struct Shared {
    const char* caption;
    ToolCommand command;
    int row, column, width;
  };
  constexpr Shared kShared[] = {
      {"SET", ToolCommand::Set, 0, 5, 85},     {"Review", ToolCommand::Review, 0, 7, 85},
      {"DB", ToolCommand::DbSearch, 2, 5, 85}, {"Search", ToolCommand::Search, 2, 7, 85},
      {"Help", ToolCommand::Help, 2, 9, 85},
  };
  for (const Shared& s : kShared) {
    // Copied for the lambda, which outlives both the loop variable and the local table.
    const ToolCommand command = s.command;
    connect(add(QString::fromLatin1(s.caption), s.row, s.column, s.width), &QPushButton::clicked,
            this, [this, command] { emit commandRequested(command); });
  }

  plot_ = new CiPlotX(this);
  setupTrendPlot(*plot_);
}

// Finds by the exact caption, returning the first match or null when there is none.
QPushButton* CDlgSubView::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

void CDlgSubView::takeCellArea() { client_ = {0, kBandHeight, width(), height()}; }

// The order matters: the plot and the cells are sized from client_, and cellStyle reads
// layoutCode_ and imageSize_ when AssignCells requests pictures. At a width of 1024 the plot gets
// 1024 - 5 - 635 = 384 pixels; below 640 it is held at zero.
void CDlgSubView::SetLayout(int code) {
  layoutCode_ = gridlayout::normalizeCode(code);
  takeCellArea();
  plot_->setGeometry(kPlotLeft, kPlotTop, std::max(0, client_.right - 5 - kPlotLeft),
                     kPlotBottom - kPlotTop);
  imageSize_ = cells_.layOut(layoutCode_, view_.m_nFontSize, client_, kImageMargin);
  AssignCells();
}

void CDlgSubView::AssignCells() {
  // Cells are assigned first, since the picture request goes by the m_nSubCell values settled
  // here.
  cells_.assign(view_, groupFilter_, pageStart_, cellsPerPage(), &CDlgLive::m_nSubCell);
  // A hidden window is not drawn: its cameras' workers make nothing for it.
  cells_.requestPictures(
      view_, CellPictureBoard::kSub, &CDlgLive::m_nSubCell,
      [this](CDlgLive& unit) { return isVisible() ? cellStyle(unit) : std::nullopt; });
  // Every picture was cleared and cells may have moved or gone: the whole
  // window is painted again, gaps included, so nothing of the last page stays.
  update();
}

void CDlgSubView::PageBack(int step) {
  // Stops at the first camera: from start 3, a step of 9 gives 0.
  pageStart_ = std::max(0, pageStart_ - step);
  AssignCells();
}

void CDlgSubView::PageForward(int step) {
  pageStart_ += step;
  const int cells = cellsPerPage();
  // Past the end, the start is pulled back so that the last page ends exactly at kCameraCount
  // instead of running short.
  if (pageStart_ + cells >= ViewRecord::kCameraCount) pageStart_ = ViewRecord::kCameraCount - cells;
  AssignCells();
}

void CDlgSubView::OnCbnSelchangeGroup(int index) {
  // An index of -1 (no selection) falls to 0, the "ALL" entry. The page restarts because the old
  // offset belonged to another selection.
  groupFilter_ = std::clamp(index, 0, ViewRecord::kGroupNames - 1);
  pageStart_ = 0;
  AssignCells();
}

// Refilled at each show to pick up renamed groups. Item positions equal groupFilter_ values, with
// "ALL" at 0, so the filter can be restored as the index after clear() drops it.
void CDlgSubView::fillGroupSelector() {
  const QSignalBlocker quiet(group_);
  group_->clear();
  group_->addItem(QStringLiteral("ALL"));
  for (int g = 1; g < ViewRecord::kGroupNames; ++g) group_->addItem(view_.m_strGroupName[g]);
  group_->setCurrentIndex(groupFilter_);
}

void CDlgSubView::OnLButtonDblClk(QPoint at) {
  if (forwardRunningDialog(this)) return;
  // Without a claim for the clicked point nothing is emitted.
  if (const auto claim = cells_.claimSetupWindow(view_, at))
    emit setupWindowRequested(claim->slot, claim->camera, 1);
}

void CDlgSubView::OnBnClickedIns() {
  if (forwardRunningDialog(this)) return;
  CDlgInspectPW dialog(view_.m_strPW, this);
  runWindowModal(dialog);
  // Any ending without verification, cancelling included, shows the refusal; the toggle itself is
  // left to the signal's receiver.
  if (dialog.verified())
    emit inspectionToggleConfirmed();
  else
    messageBox(CDlgInspectPW::refusedText());
}

void CDlgSubView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SetLayout(layoutCode_);
}

void CDlgSubView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // a restore from the task bar is no new show
  fillGroupSelector();
  // The window already counts as visible here, so this renews the picture requests that hideEvent
  // withdrew.
  SetLayout(layoutCode_);
}

void CDlgSubView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;  // minimised: still laid out, shown again as it was
  // An empty style withdraws the request, so workers stop drawing for this window while the cell
  // assignment stays.
  cells_.requestPictures(view_, CellPictureBoard::kSub, &CDlgLive::m_nSubCell,
                         [](CDlgLive&) { return std::nullopt; });
}

// Only closing records the window as not open. Hiding by key sends no close event, so SUBOPEN and
// m_bSubOpen keep their values.
void CDlgSubView::closeEvent(QCloseEvent* event) {
  if (!view_.m_strIniPath.isEmpty())
    writeProfileString(view_.m_strIniPath, u"SET", u"SUBOPEN", QStringLiteral("0"));
  view_.m_bSubOpen = 0;
  QWidget::closeEvent(event);  // hidden, not destroyed
}

void CDlgSubView::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc hide the window as a dialog's OK and Cancel do, writing nothing.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      hide();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void CDlgSubView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDblClk(event->position().toPoint());
  QWidget::mouseDoubleClickEvent(event);
}

void CDlgSubView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  cells_.paint(painter);
}

std::optional<CellStyle> CDlgSubView::cellStyle(const CDlgLive& unit) const {
  // No diagnostic counters and no light dot in this window.
  static constexpr CellKind kSecondWindow{kImageMargin, kBarWidth, kBarColumnsShown, kPaletteEnd,
                                          false};
  // The look follows m_nOptionA2, the same option DrawCamera passes with the picture.
  return gridCellStyle(view_, imageSize_, layoutCode_, kSecondWindow,
                       cellLookOf(unit, unit.m_nOptionA2));
}

// Does nothing for a camera not on the current page. The repaint is limited to the picture area,
// and happens only if takePicture reports that it took something.
void CDlgSubView::DrawCamera(int camera) {
  CDlgLive* unit = cells_.shownUnit(view_, camera, &CDlgLive::m_nSubCell, cellsPerPage());
  if (!unit) return;
  const int cell = unit->m_nSubCell;
  const std::shared_ptr<const CellPicture> picture =
      cells_.newestPicture(*unit, CellPictureBoard::kSub, cellStyle(*unit));
  if (cells_.takePicture(cell, picture, unit->m_nOptionA2)) update(cells_.pictureArea(cell));
}

void CDlgSubView::ShowUnlinked(int camera) {
  const int cell = cells_.clearCamera(view_, camera, &CDlgLive::m_nSubCell, cellsPerPage(),
                                      CellPictureBoard::kSub);
  // A negative cell means the camera has no place on this page, so there is nothing to repaint.
  if (cell >= 0) update(cells_.pictureArea(cell));
}
