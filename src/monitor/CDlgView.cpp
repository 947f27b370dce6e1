/*
 * Shows a page of cameras in the main window and reports clicks on it as signals. Layout, page and
 * filter changes all end in AssignCells, which maps cameras to cells, asks for their pictures and
 * repaints the window. Between such changes DrawCamera refreshes single cells. The page state is
 * kept here, the cells and pictures in CellGrid, and each unit's m_nMainCell links a camera to its
 * cell.
 */
#include "monitor/CDlgView.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/CDlgLive.h"
#include "camera/MatImage.h"
#include "camera/ViewRecord.h"
#include "monitor/CDlgChart.h"
#include "monitor/CellAssignment.h"
#include "monitor/DarkTheme.h"
#include "monitor/EnterEscKeys.h"
#include "platform/AtomicFile.h"
#include "platform/ColorRef.h"
#include "platform/IniFile.h"
#include "widgets/CSSPNCtrl.h"
#include "widgets/WindowOrder.h"

namespace {

constexpr int kLeft = 605;
constexpr int kTop = 235;
constexpr int kBarWidth = 29;
constexpr int kBarColumnsShown = 28;
constexpr int kImageMargin = 30;  // picture width - image width
constexpr std::uint32_t kIndicatorText = 0x696969;

}  // namespace

CDlgView::CDlgView(ViewRecord& view, QWidget* parent)
    : QWidget(parent), view_(view), cells_(*this, kIndicatorText) {
  darktheme::apply(*this);
  // A work area ending at 1920 and 1040 gives 1920 - 10 - 605 = 1305 by 1040 - 80 - 235 = 725
  // pixels; the lower bound of 0 keeps a small screen from giving a negative size.
  setGeometry(kLeft, kTop, std::max(0, view_.m_nWorkRight - 10 - kLeft),
              std::max(0, view_.m_nWorkBottom - 80 - kTop));
  client_ = {0, 0, width(), height()};
}

CDlgView::~CDlgView() = default;

void CDlgView::SetLayout(int code) {
  // Normalized first, so the view record and the settings file receive the code in use, not the
  // raw argument.
  layoutCode_ = gridlayout::normalizeCode(code);
  view_.m_nLayoutCode = layoutCode_;
  if (!view_.m_strIniPath.isEmpty())
    writeProfileString(view_.m_strIniPath, u"ETC", u"VIEW", QString::number(layoutCode_));
  layOutCells();
}

void CDlgView::FitIntoForm(int formBottom) {
  // With a work area ending at 1040, a form bottom of 930 gives min(725, 690) = 690, while one of
  // 1000 leaves the height at 725.
  const int h = std::max(0, std::min(view_.m_nWorkBottom - 80 - kTop, formBottom - 5 - kTop));
  if (h == height()) return;
  resize(width(), h);
  client_ = {0, 0, width(), height()};
  // Before the first SetLayout only the new size is kept; that call then lays the cells out in it.
  if (laidOut_) layOutCells();
}

void CDlgView::layOutCells() {
  laidOut_ = true;
  // The image size must be set before AssignCells, because the styles requested there are built
  // from it.
  imageSize_ = cells_.layOut(layoutCode_, view_.m_nFontSize, client_, kImageMargin);
  AssignCells();
}

void CDlgView::AssignCells() {
  // This must come before the picture requests: it writes the m_nMainCell values by which they
  // tell shown units from the rest.
  cells_.assign(view_, groupFilter_, pageStart_, cellsPerPage(), &CDlgLive::m_nMainCell);
  cells_.requestPictures(view_, CellPictureBoard::kMain, &CDlgLive::m_nMainCell,
                         [this](CDlgLive& unit) { return cellStyle(unit); });
  // Every picture was cleared and cells may have moved or gone: the whole
  // window is painted again, gaps included, so nothing of the last page stays.
  update();
}

void CDlgView::PageBack(int step) {
  pageStart_ = std::max(0, pageStart_ - step);
  AssignCells();
}

bool CDlgView::PageForward(int step) {
  pageStart_ += step;
  bool atEnd = false;
  const int cells = cellsPerPage();
  // The last page is kept full: with SHIFT_END 200 and 16 cells, a start of 192 is pulled back to
  // 184. A SHIFT_END below the page size gives a negative start, which the assignment treats like
  // 0.
  if (pageStart_ + cells >= view_.m_nShiftEnd) {
    pageStart_ = view_.m_nShiftEnd - cells;
    atEnd = true;
  }
  AssignCells();
  return atEnd;
}

void CDlgView::SetGroupFilter(int group) {
  groupFilter_ = group;
  // The start counts cameras within the filter, so the old value means nothing under a new one.
  pageStart_ = 0;
  AssignCells();
}

void CDlgView::OnLButtonDblClk(QPoint at) {
  // A dialog of another window (the second window's, a set-up window's)
  // comes forward rather than a set-up window opening beside it.
  if (forwardRunningDialog(this)) return;
  if (const auto claim = cells_.claimSetupWindow(view_, at))
    emit setupWindowRequested(claim->slot, claim->camera, 0);
}

void CDlgView::OnLButtonDown(QPoint at) {
  // A point off all pictures gives cell -1, and that gives camera -1, so one test covers both gaps
  // and empty cells.
  const int camera = cellCamera(cellAt(at));
  if (camera < 0) return;
  if (trend_) trend_->HighlightChannel(camera);
  emit cameraClicked(camera);
}

void CDlgView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void CDlgView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDblClk(event->position().toPoint());
  // Qt's base handler forwards a double-click to mousePressEvent, so OnLButtonDown runs for it as
  // well.
  QWidget::mouseDoubleClickEvent(event);
}

void CDlgView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  cells_.paint(painter);
}

std::optional<CellStyle> CDlgView::cellStyle(const CDlgLive& unit) const {
  static constexpr CellKind kMainGrid{kImageMargin, kBarWidth, kBarColumnsShown, 256, true};
  return gridCellStyle(view_, imageSize_, layoutCode_, kMainGrid,
                       cellLookOf(unit, unit.m_nOptionA));
}

// Runs on each tick, so it returns early when nothing changed. The Instant request is tested last
// and cleared in the same atomic step: it stays pending until a drawn picture is there, and then
// yields one snapshot.
void CDlgView::DrawCamera(int camera) {
  CDlgLive* unit = cells_.shownUnit(view_, camera, &CDlgLive::m_nMainCell, cellsPerPage());
  if (!unit) return;
  const int cell = unit->m_nMainCell;
  // This also renews the style request, so a changed display option reaches the unit without a new
  // AssignCells.
  const std::shared_ptr<const CellPicture> picture =
      cells_.newestPicture(*unit, CellPictureBoard::kMain, cellStyle(*unit));
  if (!picture) return;
  // The snapshot is of the picture the cell shows, new or not.
  if (view_.m_bErrorView && picture->drawn && unit->m_bInstantRequest.exchange(0))
    takeInstantSnapshot(picture->image, camera);
  const std::optional<int> tenths = picture->drawn && view_.m_bSiemensUse && camera < 5 && siemens_
                                        ? siemens_(camera)
                                        : std::nullopt;
  // A changed line value takes the same picture again, which restores clean pixels before the new
  // number is drawn; otherwise it would land on top of the old one.
  if (!cells_.takePicture(cell, picture, unit->m_nOptionA, tenths != siemensShown_[cell])) return;
  siemensShown_[cell] = tenths;
  if (tenths) {
    cv::Mat target = cells_.pictureForDrawing(cell);
    if (!target.empty()) {
      const int w = std::min(imageSize_.width, target.cols);
      // Limits drawing to the image columns, leaving the colour bar beside them untouched. A value
      // of 365 tenths is written as "36.5".
      cv::Mat image = target(cv::Rect(0, 0, w, target.rows));
      labels_.draw(image, QString::asprintf("%.1f", *tenths / 10.0), 14, w - 30, 10,
                   cv::Scalar(0, 255, 0));
    }
  }
  update(cells_.pictureArea(cell));
}

void CDlgView::ShowUnlinked(int camera) {
  const int cell = cells_.clearCamera(view_, camera, &CDlgLive::m_nMainCell, cellsPerPage(),
                                      CellPictureBoard::kMain);
  if (cell < 0) return;
  siemensShown_[cell].reset();
  update(cells_.pictureArea(cell));
}

QString CDlgView::dateFolder() const {
  return dateFolder_ ? dateFolder_() : QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// The name is fixed, so a later snapshot of the same camera and day replaces the earlier one;
// camera index 4 goes to CAM5. Encoding comes first, so a failure there creates no folder.
void CDlgView::takeInstantSnapshot(const cv::Mat& image, int camera) {
  const QString folder =
      QStringLiteral("%1%2/CAM%3/EVENT").arg(view_.recordRoot(), dateFolder()).arg(camera + 1);
  const QString path = folder + QStringLiteral("/Instant.jpg");
  std::vector<uchar> jpeg;
  try {
    if (!cv::imencode(".jpg", image, jpeg)) return;
  } catch (const cv::Exception&) {
    return;
  }
  QDir().mkpath(folder);
  // The viewer is started only on a complete file: a failed write opens nothing.
  if (!writeFileAtomically(path, QByteArray(reinterpret_cast<const char*>(jpeg.data()),
                                            static_cast<qsizetype>(jpeg.size()))))
    return;
  if (opener_)
    opener_(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CDlgView::keyPressEvent(QKeyEvent* event) {
  if (enteresc::swallow(*event)) return;
  QWidget::keyPressEvent(event);
}
