#include "monitor/CDlgSubView.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "app/CDlgInspectPW.h"
#include "app/CYRALumetApp.h"
#include "camera/CDlgLive.h"
#include "camera/MatImage.h"
#include "camera/ViewRecord.h"
#include "monitor/CSSPNCtrl.h"
#include "monitor/CellAssignment.h"
#include "monitor/CiPlotX.h"
#include "monitor/DarkTheme.h"
#include "monitor/TrendPlotSetup.h"
#include "platform/ColorRef.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

namespace {

constexpr int kImageMargin = 40;  // picture width - image width
constexpr int kBarWidth = 49;
constexpr int kBarColumnsShown = 39;
// The thermal values coloured in display mode 0: 255 stays white.
constexpr int kPaletteEnd = 255;
constexpr std::uint32_t kTitleText = 0xFFFFFF;
constexpr std::uint32_t kIndicatorText = 0x808080;
constexpr int kPlotLeft = 635;
constexpr int kPlotTop = 9;
constexpr int kPlotBottom = 111;
constexpr int kInitialWidth = 1024;
constexpr int kInitialHeight = 768;

QRect toQRect(const RectLTRB& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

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
constexpr int kLayoutCodes[] = {1, 2, 10, 3, 4, 5, 6, 7};

constexpr int kRowTop[] = {9, 44, 77};
constexpr int kButtonHeight = 28;
constexpr int kColumnStep = 45;

}  // namespace

CDlgSubView::CDlgSubView(ViewRecord& view, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowTitleHint),
      view_(view) {
  setWindowTitle(QStringLiteral("Sub View"));
  darktheme::apply(*this);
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
  makeBand();
  resize(kInitialWidth, kInitialHeight);
}

CDlgSubView::~CDlgSubView() = default;

void CDlgSubView::makeBand() {
  group_ = new QComboBox(this);
  group_->setGeometry(5, kRowTop[0], 170, kButtonHeight);
  connect(group_, &QComboBox::activated, this, &CDlgSubView::OnCbnSelchangeGroup);

  auto add = [this](const QString& caption, int row, int column, int width) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(5 + column * kColumnStep, kRowTop[row], width, kButtonHeight);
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
  connect(add(QStringLiteral("《《"), 2, 0, 40), &QPushButton::clicked, this,
          [this] { PageBack(view_.m_nShift); });
  connect(add(QStringLiteral("《"), 2, 1, 40), &QPushButton::clicked, this, [this] { PageBack(1); });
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
      {"SET", ToolCommand::Set, 0, 5, 85},         {"Review", ToolCommand::Review, 0, 7, 85},
      {"DB", ToolCommand::DbSearch, 2, 5, 85},     {"Search", ToolCommand::Search, 2, 7, 85},
      {"Help", ToolCommand::Help, 2, 9, 85},
  };
  for (const Shared& s : kShared) {
    const ToolCommand command = s.command;
    connect(add(QString::fromLatin1(s.caption), s.row, s.column, s.width), &QPushButton::clicked,
            this, [this, command] { emit commandRequested(command); });
  }

  plot_ = new CiPlotX(this);
  setupTrendPlot(*plot_);
}

QPushButton* CDlgSubView::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

void CDlgSubView::takeCellArea() {
  client_ = {0, kBandHeight, width(), height()};
}

void CDlgSubView::SetLayout(int code) {
  layoutCode_ = gridlayout::normalizeCode(code);
  takeCellArea();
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
  plot_->setGeometry(kPlotLeft, kPlotTop, std::max(0, client_.right - 5 - kPlotLeft),
                     kPlotBottom - kPlotTop);
  rects_ = gridlayout::cellRects(layoutCode_, fontSize, client_);
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    titles_[k]->setGeometry(toQRect(rects_[k].title));
    indicators_[k]->setGeometry(toQRect(rects_[k].indicator));
    titles_[k]->show();
    indicators_[k]->show();
  }

  // A cell too small for the colour bar and a picture beside it gets no
  // images, and nothing is drawn into it.
  const RectLTRB& first = rects_.front().picture;
  const int w = first.right - first.left - kImageMargin;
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

void CDlgSubView::AssignCells() {
  for (int k = 0; k < gridlayout::kMaxCells; ++k) {
    titles_[k]->setCaption(QString());
    indicators_[k]->setBackColor(cellpainter::kPanelDark);
    titles_[k]->setBackColor(cellpainter::kPanelDark);
  }
  for (CDlgLive* unit : view_.m_pLive)
    if (unit) unit->m_nSubCell = -1;
  cellMap_ = gridlayout::assignCameras(view_, groupFilter_, pageStart_, cellsPerPage());
  for (int k = 0; k < gridlayout::kMaxCells && cellMap_[k] >= 0; ++k) {
    CDlgLive* unit = view_.m_pLive[cellMap_[k]];
    titles_[k]->setCaption(
        QStringLiteral(" %1. %2").arg(cellMap_[k] + 1).arg(unit ? unit->m_strPos : QString()));
    if (unit) unit->m_nSubCell = k;
  }
  clearCellPictures();
}

void CDlgSubView::PageBack(int step) {
  pageStart_ = std::max(0, pageStart_ - step);
  AssignCells();
  update();
}

void CDlgSubView::PageForward(int step) {
  pageStart_ += step;
  const int cells = cellsPerPage();
  if (pageStart_ + cells >= ViewRecord::kCameraCount) pageStart_ = ViewRecord::kCameraCount - cells;
  AssignCells();
  update();
}

void CDlgSubView::OnCbnSelchangeGroup(int index) {
  groupFilter_ = std::clamp(index, 0, ViewRecord::kGroupNames - 1);
  pageStart_ = 0;
  AssignCells();
  update();
}

void CDlgSubView::fillGroupSelector() {
  const QSignalBlocker quiet(group_);
  group_->clear();
  group_->addItem(QStringLiteral("ALL"));
  for (int g = 1; g < ViewRecord::kGroupNames; ++g) group_->addItem(view_.m_strGroupName[g]);
  group_->setCurrentIndex(groupFilter_);
}

int CDlgSubView::cellCamera(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? cellMap_[cell] : -1;
}

CSSPNCtrl* CDlgSubView::titlePanel(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? titles_[cell] : nullptr;
}

CSSPNCtrl* CDlgSubView::indicatorPanel(int cell) const {
  return cell >= 0 && cell < gridlayout::kMaxCells ? indicators_[cell] : nullptr;
}

RectLTRB CDlgSubView::pictureRect(int cell) const {
  return cell >= 0 && cell < static_cast<int>(rects_.size()) ? rects_[cell].picture : RectLTRB{};
}

const QImage& CDlgSubView::cellPicture(int cell) const {
  static const QImage none;
  return cell >= 0 && cell < gridlayout::kMaxCells ? pictures_[cell] : none;
}

int CDlgSubView::cellAt(QPoint at) const {
  for (std::size_t k = 0; k < rects_.size(); ++k) {
    const RectLTRB& r = rects_[k].picture;
    if (r.left < at.x() && at.x() < r.right && r.top < at.y() && at.y() < r.bottom)
      return static_cast<int>(k);
  }
  return -1;
}

void CDlgSubView::OnLButtonDblClk(QPoint at) {
  const int camera = cellCamera(cellAt(at));
  if (camera < 0) return;
  CDlgLive* unit = view_.m_pLive[camera];
  if (!unit || !unit->m_pLink) return;
  for (int slot = 0; slot < ViewRecord::kSetupWindows; ++slot) {
    int idle = 0;
    if (view_.m_bSetupInUse[slot].compare_exchange_strong(idle, 1)) {
      emit setupWindowRequested(slot, camera, 1);
      return;
    }
  }
}

void CDlgSubView::OnBnClickedIns() {
  auto* dialog = new CDlgInspectPW(view_.m_strPW, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    if (dialog->verified())
      emit inspectionToggleConfirmed();
    else
      messageBox(CYRALumetApp::inspectionRefused());
  });
  dialog->open();
}

void CDlgSubView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SetLayout(layoutCode_);
}

void CDlgSubView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fillGroupSelector();
  SetLayout(layoutCode_);
}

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
  for (std::size_t k = 0; k < rects_.size(); ++k)
    if (!pictures_[k].isNull())
      painter.drawImage(QPoint(rects_[k].picture.left, rects_[k].picture.top), pictures_[k]);
}

void CDlgSubView::clearCellPictures() {
  for (QImage& picture : pictures_)
    if (!picture.isNull()) picture.fill(colorref::toQColor(darktheme::kBackground));
}

void CDlgSubView::DrawCamera(int camera) {
  if (camera < 0 || camera >= ViewRecord::kCameraCount) return;
  CDlgLive* unit = view_.m_pLive[camera];
  if (!unit) return;
  const int cell = unit->m_nSubCell;
  if (cell < 0 || cell >= cellsPerPage() || cellMap_[cell] != camera) return;
  const CellSource source = copyCellSource(*unit, unit->m_nOptionA2);
  if (cv::Mat* image = cellpainter::renderCellImage(source, layoutCode_, kPaletteEnd, images_))
    drawOverlay(*image, source, cell);
}

void CDlgSubView::drawOverlay(cv::Mat& image, const CellSource& source, int cell) {
  cellpainter::OverlayStyle style;
  style.colorSetting = view_.m_nColor;
  style.fontSize = view_.m_nFontSize;
  style.nuvat = false;  // no diagnostic counters in this window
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

  cellpainter::drawColourBar(bar_, barImages_, source, style);
  copyToCell(image, cell);
}

void CDlgSubView::copyToCell(const cv::Mat& image, int cell) {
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
