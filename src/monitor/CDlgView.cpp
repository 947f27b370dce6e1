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
#include "monitor/CSSPNCtrl.h"
#include "monitor/CellAssignment.h"
#include "monitor/DarkTheme.h"
#include "monitor/EnterEscKeys.h"
#include "platform/AtomicFile.h"
#include "platform/ColorRef.h"
#include "platform/IniFile.h"

namespace {

constexpr int kLeft = 605;
constexpr int kTop = 235;
constexpr int kBarWidth = 29;
constexpr int kBarColumnsShown = 28;
constexpr std::uint32_t kTitleText = 0xFFFFFF;
constexpr std::uint32_t kIndicatorText = 0x696969;

QRect toQRect(const RectLTRB& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void place(QWidget& w, const RectLTRB& r) { w.setGeometry(toQRect(r)); }

}  // namespace

CDlgView::CDlgView(ViewRecord& view, QWidget* parent) : QWidget(parent), view_(view) {
  darktheme::apply(*this);
  setGeometry(kLeft, kTop, std::max(0, view_.m_nWorkRight - 10 - kLeft),
              std::max(0, view_.m_nWorkBottom - 80 - kTop));
  client_ = {0, 0, width(), height()};
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    auto* title = new CSSPNCtrl(this);
    title->setBackColor(cellpainter::kPanelDark);
    title->setForeColor(kTitleText);
    title->hide();
    titles_[k] = title;
    auto* indicator = new CSSPNCtrl(this);
    indicator->setCaption(QStringLiteral("Rec"));
    indicator->setBackColor(cellpainter::kPanelDark);
    indicator->setForeColor(kIndicatorText);
    indicator->hide();
    indicators_[k] = indicator;
  }
  cellMap_.fill(-1);
}

CDlgView::~CDlgView() = default;

void CDlgView::SetLayout(int code) {
  layoutCode_ = gridlayout::normalizeCode(code);
  view_.m_nLayoutCode = layoutCode_;
  if (!view_.m_strIniPath.isEmpty())
    writeProfileString(view_.m_strIniPath, u"ETC", u"VIEW", QString::number(layoutCode_));

  const int fontSize = view_.m_nFontSize;
  PanelFont font = titles_[0]->panelFont();
  font.name = QStringLiteral("Tahoma");
  font.bold = true;
  font.sizePoints = gridlayout::titlePoints(fontSize);
  for (CSSPNCtrl* title : titles_) title->setPanelFont(font);

  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    titles_[k]->hide();
    indicators_[k]->hide();
  }
  rects_ = gridlayout::cellRects(layoutCode_, fontSize, client_);
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    place(*titles_[k], rects_[k].title);
    place(*indicators_[k], rects_[k].indicator);
    titles_[k]->show();
    indicators_[k]->show();
  }

  // The images follow the first picture; a cell too small for the colour bar
  // and a picture beside it gets no images, and nothing is drawn into it.
  const RectLTRB& first = rects_.front().picture;
  const int w = first.right - first.left - 30;
  const int h = first.bottom - first.top;
  images_.palette.release();
  images_.visible.release();
  bar_.release();
  if (w > 0 && h > 0) {
    images_.palette.create(h, w, CV_8UC3);
    images_.visible.create(h, w, CV_8UC3);
    bar_.create(h, kBarWidth, CV_8UC3);
  }
  for (std::size_t k = 0; k < pictures_.size(); ++k) {
    const RectLTRB& r = k < rects_.size() ? rects_[k].picture : RectLTRB{};
    const int pw = r.right - r.left, ph = r.bottom - r.top;
    pictures_[k] =
        w > 0 && h > 0 && pw > 0 && ph > 0 ? QImage(pw, ph, QImage::Format_BGR888) : QImage();
  }
  AssignCells();
}

void CDlgView::AssignCells() {
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    titles_[k]->setCaption(QString());
    indicators_[k]->setBackColor(cellpainter::kPanelDark);
    titles_[k]->setBackColor(cellpainter::kPanelDark);
  }
  for (CDlgLive* unit : view_.m_pLive)
    if (unit) unit->m_nMainCell = -1;

  cellMap_ = gridlayout::assignCameras(view_, groupFilter_, pageStart_, cellsPerPage());
  for (int k = 0; k < gridlayout::kMaxCells && cellMap_[k] >= 0; ++k) {
    CDlgLive* unit = view_.m_pLive[cellMap_[k]];
    titles_[k]->setCaption(
        QStringLiteral(" %1. %2").arg(cellMap_[k] + 1).arg(unit ? unit->m_strPos : QString()));
    if (unit) unit->m_nMainCell = k;
  }
  clearCellPictures();
}

void CDlgView::PageBack(int step) {
  pageStart_ = std::max(0, pageStart_ - step);
  AssignCells();
  update();
}

bool CDlgView::PageForward(int step) {
  pageStart_ += step;
  bool atEnd = false;
  const int cells = cellsPerPage();
  if (pageStart_ + cells >= view_.m_nShiftEnd) {
    pageStart_ = view_.m_nShiftEnd - cells;
    atEnd = true;
  }
  AssignCells();
  update();
  return atEnd;
}

void CDlgView::SetGroupFilter(int group) {
  groupFilter_ = group;
  pageStart_ = 0;
  AssignCells();
  update();
}

int CDlgView::cellCamera(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? cellMap_[cell] : -1;
}

CSSPNCtrl* CDlgView::titlePanel(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? titles_[cell] : nullptr;
}

CSSPNCtrl* CDlgView::indicatorPanel(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? indicators_[cell] : nullptr;
}

RectLTRB CDlgView::pictureRect(int cell) const {
  return cell >= 0 && cell < static_cast<int>(rects_.size()) ? rects_[cell].picture : RectLTRB{};
}

const QImage& CDlgView::cellPicture(int cell) const {
  static const QImage none;
  return cell >= 0 && cell < gridlayout::kMaxCells ? pictures_[cell] : none;
}

int CDlgView::cellAt(QPoint at) const {
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    const RectLTRB& r = rects_[k].picture;
    if (r.left < at.x() && at.x() < r.right && r.top < at.y() && at.y() < r.bottom)
      return static_cast<int>(k);
  }
  return -1;
}

void CDlgView::OnLButtonDblClk(QPoint at) {
  const int camera = cellCamera(cellAt(at));
  if (camera < 0) return;
  CDlgLive* unit = view_.m_pLive[camera];
  if (!unit || !unit->m_pLink) return;
  for (int slot = 0; slot < ViewRecord::kSetupWindows; ++slot) {
    int idle = 0;
    if (view_.m_bSetupInUse[slot].compare_exchange_strong(idle, 1)) {
      emit setupWindowRequested(slot, camera, 0);
      return;
    }
  }
}

void CDlgView::OnLButtonDown(QPoint at) {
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
  QWidget::mouseDoubleClickEvent(event);
}

void CDlgView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (std::size_t k = 0; k < rects_.size(); ++k)
    if (!pictures_[k].isNull())
      painter.drawImage(QPoint(rects_[k].picture.left, rects_[k].picture.top), pictures_[k]);
}

void CDlgView::clearCellPictures() {
  for (QImage& picture : pictures_)
    if (!picture.isNull()) picture.fill(colorref::toQColor(darktheme::kBackground));
}

void CDlgView::DrawCamera(int camera) {
  if (camera < 0 || camera >= ViewRecord::kCameraCount) return;
  CDlgLive* unit = view_.m_pLive[camera];
  if (!unit) return;
  const int cell = unit->m_nMainCell;
  if (cell < 0 || cell >= cellsPerPage() || cellMap_[cell] != camera) return;
  const CellSource source = copyCellSource(*unit, unit->m_nOptionA);
  if (cv::Mat* image = cellpainter::renderCellImage(source, layoutCode_, 256, images_))
    drawOverlay(*image, source, *unit, cell);
}

void CDlgView::drawOverlay(cv::Mat& image, const CellSource& source, CDlgLive& unit, int cell) {
  cellpainter::OverlayStyle style;
  style.colorSetting = view_.m_nColor;
  style.fontSize = view_.m_nFontSize;
  style.nuvat = view_.m_bNuvat != 0;
  style.largeCells = gridlayout::isLargeCellLayout(layoutCode_);
  style.labels = &labels_;

  cellpainter::drawMasks(image, source);
  cellpainter::drawRoiOverlay(image, source, style);
  cellpainter::drawRecordingDots(image, source);

  CSSPNCtrl* indicator = indicators_[cell];
  const std::uint32_t rec =
      cellpainter::indicatorColour(indicator->backColor(), source.isRecording());
  if (rec != indicator->backColor()) indicator->setBackColor(rec);
  CSSPNCtrl* title = titles_[cell];
  const std::uint32_t alarm = cellpainter::titleColour(title->backColor(), source.alarmLevel);
  if (alarm != title->backColor()) title->setBackColor(alarm);

  cellpainter::drawLightDot(image, source);
  cellpainter::drawColourBar(bar_, barImages_, source, style);

  if (view_.m_bErrorView && unit.m_bInstantRequest.exchange(0))
    takeInstantSnapshot(image, source.camera);

  if (view_.m_bSiemensUse && source.camera < 5 && siemens_) {
    if (const std::optional<int> tenths = siemens_(source.camera))
      labels_.draw(image, QString::asprintf("%.1f", *tenths / 10.0), 14, image.cols - 30, 10,
                   cv::Scalar(0, 255, 0));
  }
  copyToCell(image, cell);
}

QString CDlgView::dateFolder() const {
  return dateFolder_ ? dateFolder_() : QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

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

void CDlgView::copyToCell(const cv::Mat& image, int cell) {
  QImage& picture = pictures_[cell];
  if (picture.isNull()) return;
  cv::Mat target = matView(picture);
  const int w = std::min(image.cols, target.cols);
  const int h = std::min(image.rows, target.rows);
  image(cv::Rect(0, 0, w, h)).copyTo(target(cv::Rect(0, 0, w, h)));
  const int barLeft = image.cols + 2;
  const int barColumns = std::min(kBarColumnsShown, target.cols - barLeft);
  const int barRows = std::min(bar_.rows, target.rows);
  if (barColumns > 0 && barRows > 0)
    bar_(cv::Rect(0, 0, barColumns, barRows))
        .copyTo(target(cv::Rect(barLeft, 0, barColumns, barRows)));
  update(toQRect(rects_[cell].picture));
}

void CDlgView::keyPressEvent(QKeyEvent* event) {
  if (enteresc::swallow(*event)) return;
  QWidget::keyPressEvent(event);
}
