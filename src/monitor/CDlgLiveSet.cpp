/*
 * Runs the set-up window of one camera: live picture with ROI editor, ROI list, settings panel and
 * temperature plot. The controls are built once in the constructor; Open() then picks the camera,
 * and the resulting show event makes OnShowWindow() load the values of its unit and link and start
 * the redraw timer. An event filter on the controls routes the picture's mouse and the editing
 * keys to the editor handlers. OK saves the ROI settings and flame mode, while closing saves
 * nothing; both give back the window's slot and stop the redraw. The unit and its link are looked
 * up on each use and may be null.
 */
#include "monitor/CDlgLiveSet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <algorithm>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/Palette.h"
#include "camera/RoiSettingsFile.h"
#include "camera/ViewRecord.h"
#include "monitor/DarkTheme.h"
#include "monitor/EnterEscKeys.h"
#include "monitor/PictureFrame.h"
#include "monitor/RoiListText.h"
#include "monitor/SetupPicture.h"
#include "platform/IniFile.h"
#include "platform/IniUpdate.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"
#include "widgets/CiPlotX.h"
#include "widgets/WindowOrder.h"

namespace {

// The numbers depend on each other: the panel ends at 708 + 522 = 1230 and the plot at 520 + 200 =
// 720, which leaves a 10-pixel margin inside the 1240 x 730 window.
constexpr int kPanelLeft = 708;
constexpr int kPanelWidth = 522;
constexpr int kListHeight = 200;
constexpr int kPlotTop = 520;
constexpr int kPlotHeight = 200;
constexpr int kWindowWidth = 1240;
constexpr int kWindowHeight = 730;
constexpr int kPaletteEntries = 8;  // palette 8 is not offered here

struct ListColumn {
  const char* caption;  // UTF-8
  int width;
};
// The table takes its column count from this array. The widths add up to 438 of the panel's 522
// pixels, and the spare room lets the Position column grow; its 120 is only a minimum.
constexpr ListColumn kListColumns[] = {{"#", 28},   {"Position", 120}, {"Check", 100},
                                       {"Lv1", 65}, {"Lv2", 65},       {"ΔT", 60}};
constexpr int kPositionColumn = 1;
// The largest sensor (384 x 288) gives the longest position text.
constexpr int kWidestSensorW = 384;
constexpr int kWidestSensorH = 288;
// Room the list leaves on each side of a cell's text.
constexpr int kCellTextMargin = 8;

// Wide enough for the longest position the largest sensor gives, every
// corner with three digits: a narrower column cuts off the end corner.
int positionColumnWidth(const QFont& font) {
  // Measures text made by RoiListRow itself, so a change of its format carries over to the width.
  // A text of 130 pixels gives 130 + 16 = 146; one of 90 gives 106, and the minimum of 120 stays.
  RoiSetting widest;
  widest.SX = widest.EX = kWidestSensorW;
  widest.SY = widest.EY = kWidestSensorH;
  widest.ENABLE = 1;
  const QString text = RoiListRow(0, widest, 0.0f, false)[kPositionColumn];
  return std::max(kListColumns[kPositionColumn].width,
                  QFontMetrics(font).horizontalAdvance(text) + 2 * kCellTextMargin);
}

QPushButton* button(const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CDlgLiveSet::CDlgLiveSet(ViewRecord& view, QWidget* parent)
    : QWidget(parent, windoworder::flags(windoworder::Role::Owned)),
      view_(view),
      runModal_([](QDialog& dialog) { runWindowModal(dialog); }) {
  // The timer fires once for each start, so passes cannot queue up behind a slow one;
  // OnShowWindow() makes the first start.
  redrawTimer_.setSingleShot(true);
  connect(&redrawTimer_, &QTimer::timeout, this, &CDlgLiveSet::OnTimer);
  darktheme::apply(*this);
  OnInitDialog();
  hide();
}

CDlgLiveSet::~CDlgLiveSet() { redrawTimer_.stop(); }

void CDlgLiveSet::OnInitDialog() {
  // Has to come first: the lines below fill the list and the palette box it creates.
  makeControls();
  // The images are made once for the window's life; a pass reuses them.
  m_matDisplay = cv::Mat(kPictureHeight, kPictureWidth, CV_8UC3, cv::Scalar::all(0));
  m_matGradient = setuppicture::makeGradient();
  m_matBarGrey = cv::Mat(kPictureHeight, kBarWidth, CV_8UC1, cv::Scalar::all(0));
  m_matBarColour = cv::Mat(kPictureHeight, kBarWidth, CV_8UC3, cv::Scalar::all(0));

  roiList_->setShowGrid(true);
  roiList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  roiList_->setSelectionMode(QAbstractItemView::SingleSelection);
  roiList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  roiList_->verticalHeader()->hide();
  QFont listFont(QStringLiteral("Tahoma"));
  listFont.setPixelSize(14);
  roiList_->setFont(listFont);
  roiList_->setColumnCount(static_cast<int>(std::size(kListColumns)));
  for (int c = 0; c < roiList_->columnCount(); ++c) {
    auto* head = new QTableWidgetItem(QString::fromUtf8(kListColumns[c].caption));
    head->setTextAlignment(Qt::AlignCenter);
    roiList_->setHorizontalHeaderItem(c, head);
    roiList_->setColumnWidth(
        c, c == kPositionColumn ? positionColumnWidth(listFont) : kListColumns[c].width);
  }
  // The list has a fixed row for each ROI slot: row r stands for slot r and shows r + 1. The
  // number cells are made only here.
  roiList_->setRowCount(kRoiSlots);
  for (int r = 0; r < kRoiSlots; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    number->setTextAlignment(Qt::AlignCenter);
    roiList_->setItem(r, 0, number);
  }

  // Entries are added in palette order, so the box index equals the palette number that
  // OnShowWindow() selects by.
  for (int p = 0; p < kPaletteEntries; ++p) palette_->addItem(QString::fromLatin1(PaletteName(p)));
  makePlot();
}

void CDlgLiveSet::makeControls() {
  resize(kWindowWidth, kWindowHeight);
  // Without tracking, Qt reports moves only while a button is held. The picture needs its own
  // tracking too, since it covers part of the window and receives the moves there.
  setMouseTracking(true);

  picture_ = new PictureFrame(this);
  picture_->setGeometry(kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);
  picture_->setMouseTracking(true);
  picture_->installEventFilter(this);
  bar_ = new PictureFrame(this);
  bar_->setGeometry(kPictureLeft + kPictureWidth + 5, kPictureTop, kBarWidth, kPictureHeight);
  sensor_ = new QLabel(QStringLiteral("sensor T:"), this);
  sensor_->setGeometry(kPictureLeft, kPictureTop + kPictureHeight + 5, 300, 22);

  roiList_ = new QTableWidget(this);
  roiList_->setGeometry(kPanelLeft, kPictureTop, kPanelWidth, kListHeight);
  connect(roiList_, &QTableWidget::cellClicked, this, [this] { OnNMClickRoiList(); });
  connect(roiList_, &QTableWidget::cellDoubleClicked, this, [this] { OnNMDblclkRoiList(); });

  // The panel starts 4 pixels below the list and ends at 516, 4 pixels above the plot.
  auto* panel = new QWidget(this);
  panel->setGeometry(kPanelLeft, kPictureTop + kListHeight + 4, kPanelWidth,
                     kPlotTop - kPictureTop - kListHeight - 8);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  auto label = [panel](const char* text) { return new QLabel(QString::fromUtf8(text), panel); };
  // Each grid row holds its own horizontal box, so the widths in one row do not force column
  // widths on the others.
  auto row = [grid](int r, int c, int span = 1) {
    auto* box = new QHBoxLayout;
    box->setSpacing(6);
    grid->addLayout(box, r, c, 1, span);
    return box;
  };

  // Editor mode and its buttons.
  auto* editorRow = row(0, 0, 2);
  // Radio buttons with the same parent exclude each other as one set. The three groups keep editor
  // mode, display mode and flame mode independent although all of them sit on the panel.
  editorModeGroup_ = new QButtonGroup(this);
  roiMode_ = new QRadioButton(QStringLiteral("ROI"), panel);
  maskMode_ = new QRadioButton(QStringLiteral("MASK"), panel);
  editorModeGroup_->addButton(roiMode_, 0);
  editorModeGroup_->addButton(maskMode_, 1);
  allDelete_ = button("All ROI delete", panel);
  // Starts disabled, like the other guarded controls; ApplyAccessLevel() decides at each show.
  allDelete_->setEnabled(false);
  roiSave_ = button("ROI Save", panel);
  roiSave_->setEnabled(false);
  roiSave_->hide();
  editorRow->addWidget(roiMode_);
  editorRow->addWidget(maskMode_);
  editorRow->addWidget(allDelete_);
  editorRow->addWidget(roiSave_);
  editorRow->addStretch();
  // The radio buttons and check boxes are connected through clicked, which setChecked() does not
  // emit. OnShowWindow() can therefore load their states without running the handlers.
  connect(roiMode_, &QRadioButton::clicked, this, &CDlgLiveSet::OnBnClickedRoiMode);
  connect(maskMode_, &QRadioButton::clicked, this, &CDlgLiveSet::OnBnClickedMaskMode);
  connect(allDelete_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedAllRoiDelete);
  connect(roiSave_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedRoiSave);

  // View: markers, labels, display mode, palette.
  auto* viewRow = row(1, 0, 2);
  viewRow->addWidget(label("View:"));
  currentT_ = new QCheckBox(QStringLiteral("Current T"), panel);
  setT_ = new QCheckBox(QStringLiteral("Set T"), panel);
  viewRow->addWidget(currentT_);
  viewRow->addWidget(setT_);
  viewRow->addWidget(label("Mode:"));
  displayModeGroup_ = new QButtonGroup(this);
  const char* modes[3] = {"IR", "CMOS", "EEM"};
  for (int i = 0; i < 3; ++i) {
    displayMode_[i] = new QRadioButton(QString::fromLatin1(modes[i]), panel);
    // The id equals the stored display mode: 0 IR, 1 CMOS, 2 EEM. OnShowWindow() uses that value
    // as the index into displayMode_.
    displayModeGroup_->addButton(displayMode_[i], i);
    viewRow->addWidget(displayMode_[i]);
  }
  viewRow->addStretch();
  connect(currentT_, &QCheckBox::clicked, this, &CDlgLiveSet::OnBnClickedCurrentT);
  connect(setT_, &QCheckBox::clicked, this, &CDlgLiveSet::OnBnClickedSetT);
  connect(displayMode_[0], &QRadioButton::clicked, this, &CDlgLiveSet::OnBnClickedIr);
  connect(displayMode_[1], &QRadioButton::clicked, this, &CDlgLiveSet::OnBnClickedCmos);
  connect(displayMode_[2], &QRadioButton::clicked, this, &CDlgLiveSet::OnBnClickedEem);

  auto* paletteRow = row(2, 0, 2);
  paletteRow->addWidget(label("Pallete:"));
  palette_ = new QComboBox(panel);
  paletteRow->addWidget(palette_);
  paletteRow->addStretch();
  // activated comes only from the operator's choice, so setCurrentIndex() at a show does not run
  // the handler.
  connect(palette_, &QComboBox::activated, this, [this] { OnCbnSelchangePalette(); });

  // Range.
  auto* rangeRow = row(3, 0, 2);
  rangeRow->addWidget(label("Manual:"));
  apply_ = new QCheckBox(QStringLiteral("Apply"), panel);
  low_ = new QLineEdit(panel);
  high_ = new QLineEdit(panel);
  rangeSet_ = button("Set", panel);
  // Disabled until showRange() finds the unit in manual mode.
  for (QLineEdit* e : {low_, high_}) {
    e->setFixedWidth(70);
    e->setEnabled(false);
  }
  rangeSet_->setEnabled(false);
  rangeRow->addWidget(apply_);
  rangeRow->addWidget(low_);
  rangeRow->addWidget(label("~"));
  rangeRow->addWidget(high_);
  rangeRow->addWidget(rangeSet_);
  rangeRow->addStretch();
  connect(apply_, &QCheckBox::clicked, this, &CDlgLiveSet::OnBnClickedApply);
  connect(rangeSet_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedManualSet);

  // Allowance and reference points; flame input.
  auto* deltaRow = row(4, 0, 2);
  deltaRow->addWidget(label("ΔT Allow:"));
  allow_ = new QLineEdit(panel);
  allow_->setFixedWidth(70);
  allow_->setEnabled(false);
  allowSet_ = button("Set", panel);
  allowSet_->setEnabled(false);
  point_ = button("Point", panel);
  point_->setEnabled(false);
  deltaRow->addWidget(allow_);
  deltaRow->addWidget(allowSet_);
  deltaRow->addWidget(point_);
  deltaRow->addSpacing(12);
  deltaRow->addWidget(label("Flame:"));
  flameGroup_ = new QButtonGroup(this);
  const char* flames[3] = {"미사용", "개별", "동시"};
  for (int i = 0; i < 3; ++i) {
    flame_[i] = new QRadioButton(QString::fromUtf8(flames[i]), panel);
    flame_[i]->setEnabled(false);
    // The ids are the flame values themselves: OnBnClickedOk() stores checkedId() in the unit and
    // the settings file unchanged.
    flameGroup_->addButton(flame_[i], i);
    deltaRow->addWidget(flame_[i]);
  }
  deltaRow->addStretch();
  connect(allowSet_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedDeltaAllowSet);
  connect(point_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedDeltaPoint);

  // Camera commands, recording and snapshots.
  auto* commandRow = row(5, 0, 2);
  rec_ = button("Rec Start", panel);
  capture_ = button("Capture", panel);
  lightOn_ = button("Light on", panel);
  lightOff_ = button("Light off", panel);
  shutter_ = button("Shutter", panel);
  cmosSet_ = button("CMOS Set", panel);
  cmosSet_->setEnabled(false);
  for (QPushButton* b : {rec_, capture_, lightOn_, lightOff_, shutter_, cmosSet_})
    commandRow->addWidget(b);
  commandRow->addStretch();
  connect(rec_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedRecStart);
  connect(capture_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedCapture);
  connect(lightOn_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedLightOn);
  connect(lightOff_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedLightOff);
  connect(shutter_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedShutter);
  connect(cmosSet_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedCmosSet);

  // Output number and radiometry.
  auto* radioRow = row(6, 0, 2);
  icpDoLabel_ = label("ICP DO:");
  icpDo_ = new QLineEdit(panel);
  emissivity_ = new QLineEdit(panel);
  transmission_ = new QLineEdit(panel);
  emissivitySet_ = button("Set", panel);
  offset_ = new QLineEdit(panel);
  offsetSet_ = button("Set", panel);
  for (QLineEdit* e : {icpDo_, emissivity_, transmission_, offset_}) {
    e->setFixedWidth(52);
    e->setEnabled(false);
  }
  emissivitySet_->setEnabled(false);
  offsetSet_->setEnabled(false);
  radioRow->addWidget(icpDoLabel_);
  radioRow->addWidget(icpDo_);
  radioRow->addWidget(label("ε:"));
  radioRow->addWidget(emissivity_);
  radioRow->addWidget(label("τ:"));
  radioRow->addWidget(transmission_);
  radioRow->addWidget(emissivitySet_);
  radioRow->addWidget(label("Offset:"));
  radioRow->addWidget(offset_);
  radioRow->addWidget(offsetSet_);
  radioRow->addStretch();
  // textChanged also fires for setText(), unlike the clicked signals above, so OnShowWindow() has
  // to block it while it loads the field.
  connect(icpDo_, &QLineEdit::textChanged, this, [this] { OnEnChangeIcpDo(); });
  connect(emissivitySet_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedEmissivitySet);
  connect(offsetSet_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedOffsetSet);

  auto* okRow = row(7, 0, 2);
  okRow->addStretch();
  ok_ = button("OK", panel);
  ok_->setMinimumWidth(90);
  okRow->addWidget(ok_);
  connect(ok_, &QPushButton::clicked, this, &CDlgLiveSet::OnBnClickedOk);
  // The empty row below the last one takes the spare height, which keeps the rows together at the
  // top.
  grid->setRowStretch(8, 1);

  plot_ = new CiPlotX(this);
  plot_->setGeometry(kPictureLeft, kPlotTop, kPanelLeft + kPanelWidth - kPictureLeft, kPlotHeight);
  connect(plot_, &CiPlotX::channelClicked, this, &CDlgLiveSet::OnPlotChannelClick);

  // Has to stay last: it reaches only the widgets that exist at this moment, and a control made
  // later would keep the arrow keys to itself.
  watchKeys(this);
}

// Covers the widget and its descendants at every depth. The picture already has this filter; Qt
// does not run a filter twice for installing it again, it only moves it to the front.
void CDlgLiveSet::watchKeys(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Null before a camera is chosen, for an index out of range and for a camera without a unit, so
// callers test the result.
CDlgLive* CDlgLiveSet::unit() const {
  if (m_nCamIndex < 0 || m_nCamIndex >= ViewRecord::kCameraCount) return nullptr;
  return view_.m_pLive[m_nCamIndex];
}

CameraLink* CDlgLiveSet::link() const {
  CDlgLive* u = unit();
  return u ? u->m_pLink : nullptr;
}

// Two places keep a display mode of their own for the same camera. Returning a reference lets the
// caller read or change the one that belongs to the place this window was opened from; any
// m_nOpenedFrom other than 1 means m_nOptionA.
int& CDlgLiveSet::displayModeField(CDlgLive& u) const {
  return m_nOpenedFrom == 1 ? u.m_nOptionA2 : u.m_nOptionA;
}

// All the keys go into the camera's section within a single update of the file. With no settings
// path set, nothing is written and the change lives only in memory.
void CDlgLiveSet::writeKeys(std::initializer_list<std::pair<QString, QString>> keys) const {
  if (view_.m_strIniPath.isEmpty()) return;
  const QString section = roifile::sectionName(m_nCamIndex);
  updateIniFile(view_.m_strIniPath, [&](IniFile& ini) {
    for (const auto& [key, text] : keys) ini.setValue(section, key, text);
  });
}

void CDlgLiveSet::refuse(const QString& text) const {
  if (forwardRunningDialog(this)) return;  // one dialog at a time
  messageBox(text, QString(), MsgButtons::Ok, MsgIcon::Warning);
}

// Any nonzero m_nLang selects the Korean text.
QString CDlgLiveSet::language(const QString& korean, const QString& english) const {
  return view_.m_nLang != 0 ? korean : english;
}

void CDlgLiveSet::runModal(QDialog& dialog) {
  // The window stays usable while a dialog of another window runs (Review,
  // a password prompt): that one comes forward instead of a second opening.
  if (forwardRunningDialog(this)) return;
  if (runModal_) runModal_(dialog);
}

// The hide() comes first so that show() is a real show, even when the window is already open for
// another camera; a visible window would get no show event and keep the old values. The three
// fields are set in between because OnShowWindow() runs inside show() and reads them.
void CDlgLiveSet::Open(int camera, int slot, int openedFrom) {
  hide();
  m_nCamIndex = camera;
  m_nSlot = slot;
  m_nOpenedFrom = openedFrom;
  show();
  raise();
  activateWindow();
}

void CDlgLiveSet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // a restore from the task bar is no new show
  OnShowWindow();
}

// The hide() calls in Open() and OnBnClickedOk() come through here as well, so a hidden window
// does no redraw work and shows no old cursor temperature when it returns.
void CDlgLiveSet::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;  // minimised: the window is still open
  m_fCursorTemp = kNoCursorTemperature;
  stopRedraw();
}

// Loads the whole window from the unit and the link, and starts the redraw only at the end, when
// the controls are filled. Without a unit it returns early: the controls keep their old content
// and the timer stays off.
void CDlgLiveSet::OnShowWindow() {
  m_nPassesSinceShown = 0;
  CDlgLive* u = unit();
  if (!u) return;
  // The name is inserted last, so a percent sign in it is not taken for a placeholder. Camera
  // index 0 shows as "1.".
  setWindowTitle(QStringLiteral("%1. %2 Set").arg(m_nCamIndex + 1).arg(u->m_strPos));
  FillRoiList();
  currentT_->setChecked(u->m_nOptionM != 0);
  setT_->setChecked(u->m_nOptionLV != 0);
  allow_->setText(textnum::fixed(u->m_fDeltaAllow, 1));

  const int mode = displayModeField(*u);
  if (mode >= 0 && mode <= 2) displayMode_[mode]->setChecked(true);
  // A camera without a visible sensor has no use for these controls, so they are hidden and not
  // merely disabled.
  const bool dual = u->m_bDual != 0;
  for (QWidget* w : {static_cast<QWidget*>(displayMode_[1]), static_cast<QWidget*>(displayMode_[2]),
                     static_cast<QWidget*>(cmosSet_), static_cast<QWidget*>(lightOn_),
                     static_cast<QWidget*>(lightOff_)})
    w->setVisible(dual);
  // Corrects the button only: setChecked() emits no clicked, so the mode stored in the unit is
  // left alone.
  if (!dual) displayMode_[0]->setChecked(true);

  // A palette number this box does not offer gives -1, which leaves the box blank instead of
  // showing a wrong name.
  palette_->setCurrentIndex(u->m_nOptionP >= 0 && u->m_nOptionP < kPaletteEntries ? u->m_nOptionP
                                                                                  : -1);
  showRange(*u);

  roiMode_->setChecked(true);
  allDelete_->setText(QStringLiteral("All ROI delete"));

  const bool plc = view_.m_bPlcUse != 0;
  icpDoLabel_->setVisible(plc);
  icpDo_->setVisible(plc);
  {
    // The handler runs once below even when the text is the same as before,
    // so every show writes DO.
    const QSignalBlocker quiet(icpDo_);
    icpDo_->setText(QString::number(u->m_nDO));
  }
  OnEnChangeIcpDo();

  ApplyAccessLevel();
  rec_->setText(u->m_bUserRecRequest ? QStringLiteral("Rec End") : QStringLiteral("Rec Start"));
  plot_->clearData();

  float offset = 0.0f;
  // The offset belongs to the link and is read under the link's lock; without a link the field
  // shows 0.
  if (CameraLink* l = link()) {
    std::lock_guard<std::mutex> hold(l->lock());
    offset = l->params().temperatureOffset;
  }
  offset_->setText(textnum::fixed(offset, 2));
  emissivity_->setText(textnum::fixed(u->m_fEmissivity, 2));
  transmission_->setText(textnum::fixed(u->m_fTransmission, 2));

  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
  // three are cleared.
  flameGroup_->setExclusive(false);
  for (QRadioButton* r : flame_) r->setChecked(false);
  flameGroup_->setExclusive(true);
  // 0 and 1 select their own button; any other value, such as 2 or 5, selects the third, so the
  // index cannot leave the array.
  flame_[u->m_nFlame == 0 ? 0 : u->m_nFlame == 1 ? 1 : 2]->setChecked(true);

  redrawTimer_.start(kRedrawMs);
}

// With automatic range the two fields are disabled and keep their previous text; the unit's limits
// are loaded only in manual mode.
void CDlgLiveSet::showRange(const CDlgLive& u) {
  const bool manual = u.m_bAuto == 0;
  apply_->setChecked(manual);
  low_->setEnabled(manual);
  high_->setEnabled(manual);
  rangeSet_->setEnabled(manual);
  if (manual) {
    low_->setText(textnum::fixed(u.m_fManualL, 1));
    high_->setText(textnum::fixed(u.m_fManualH, 1));
  }
}

// Level 1 opens the ROI, flame, emissivity and offset controls, and level 2 adds the allowance,
// the reference points and the output number. Any other value, 0 or 3 for instance, disables both
// sets. Controls not listed here, such as palette, range and recording, do not depend on the
// level.
void CDlgLiveSet::ApplyAccessLevel() {
  const int level = view_.AccessLevel.load();
  const bool one = level == 1 || level == 2;
  const bool two = level == 2;
  for (QWidget* w : std::initializer_list<QWidget*>{
           roiList_, allDelete_, roiSave_, cmosSet_, offset_, offsetSet_, emissivity_,
           transmission_, emissivitySet_, roiMode_, maskMode_, flame_[0], flame_[1], flame_[2]})
    w->setEnabled(one);
  for (QWidget* w : std::initializer_list<QWidget*>{allow_, allowSet_, point_, icpDo_})
    w->setEnabled(two);
}

void CDlgLiveSet::stopRedraw() { redrawTimer_.stop(); }

// Setting the slot to -1 makes a second call harmless: after OK has released slot 1 and another
// window has taken it, closing this one does not mark it free again.
void CDlgLiveSet::releaseSlot() {
  if (m_nSlot >= 0 && m_nSlot < ViewRecord::kSetupWindows) view_.m_bSetupInUse[m_nSlot] = 0;
  m_nSlot = -1;
}

void CDlgLiveSet::closeEvent(QCloseEvent* event) {
  // Nothing is saved: editor changes stay in the unit's tables until the
  // next save or reload.
  releaseSlot();
  stopRedraw();
  QWidget::closeEvent(event);  // hidden, not destroyed
}

// The ROI settings are saved before the slot is released and the window hidden. The flame mode is
// skipped when there is no unit or no button is checked, where checkedId() gives -1.
void CDlgLiveSet::OnBnClickedOk() {
  SaveRoiSettings();
  CDlgLive* u = unit();
  const int checked = flameGroup_->checkedId();
  if (u && checked >= 0 && checked <= 2) {
    {
      // The lock covers only the assignment; the settings file is written after it is released, so
      // file access does not hold up other users of the unit.
      std::lock_guard<std::mutex> hold(u->m_lock);
      u->m_nFlame = checked;
    }
    writeKey(QStringLiteral("FLAME"), QString::number(checked));
  }
  releaseSlot();
  stopRedraw();
  hide();
}

// Packs Qt's button and modifier state into one bit mask for the editor: the left button with Ctrl
// gives kMkLButton | kMkControl. In a release event Qt no longer lists the released button, so
// OnLButtonUp() gets its flags without the left-button bit.
unsigned CDlgLiveSet::mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  unsigned f = 0;
  if (buttons & Qt::LeftButton) f |= kMkLButton;
  if (buttons & Qt::RightButton) f |= kMkRButton;
  if (buttons & Qt::MiddleButton) f |= kMkMButton;
  if (modifiers & Qt::ShiftModifier) f |= kMkShift;
  if (modifiers & Qt::ControlModifier) f |= kMkControl;
  return f;
}

void CDlgLiveSet::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc have been to the focused control; here they stop, so the
  // window never closes on them.
  if (enteresc::swallow(*event)) return;
  QWidget::keyPressEvent(event);
}

// Handles moves over the bare window, whose positions are already in window coordinates; those
// over the picture arrive through eventFilter().
void CDlgLiveSet::mouseMoveEvent(QMouseEvent* event) {
  OnMouseMove(mouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

void CDlgLiveSet::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(mouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void CDlgLiveSet::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    OnLButtonUp(mouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
}

// Handles two separate things: mouse events of the picture, and key presses of any watched
// control. Returning true ends the delivery, so the control itself does not see the event.
bool CDlgLiveSet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_) {
    // The picture's mouse goes to the editor in window coordinates.
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        // The picture is a direct child of the window, so adding its position converts the point:
        // (10, 20) in the picture becomes (kPictureLeft + 10, kPictureTop + 20).
        const QPoint at = m->position().toPoint() + picture_->pos();
        const unsigned flags = mouseFlags(m->buttons(), m->modifiers());
        if (event->type() == QEvent::MouseMove)
          OnMouseMove(flags, at);
        else if (m->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress)
          OnLButtonDown(flags, at);
        else if (m->button() == Qt::LeftButton)
          OnLButtonUp(flags, at);
        // Stops other buttons' presses and releases too. A mouse event the picture ignored would
        // pass to the window, whose own handlers would report it to the editor a second time, in
        // the wrong coordinates.
        return true;
      }
      default:
        break;
    }
  }
  // While deliveringDelete_ is set, the key press is the one sent on below, and it has to pass
  // through to the control.
  if (event->type() != QEvent::KeyPress || deliveringDelete_)
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The arrows belong to the editor, wherever the focus is.
      OnEditorKey(key->key());
      // The control never sees the arrow, so the text cursor or the list's selection does not move
      // along with the editor.
      return true;
    case Qt::Key_Delete:
      // The focused control gets Delete first, then the editor.
      deliveringDelete_ = true;
      // sendEvent runs the receiver's filters again, this one included; without the flag the same
      // Delete would be sent on without end.
      QCoreApplication::sendEvent(watched, event);
      deliveringDelete_ = false;
      // Runs after the control's own handling and whether or not the control used the key, so
      // Delete in a text field reaches the editor as well.
      OnEditorKey(Qt::Key_Delete);
      // Taken: a key left unaccepted would travel on to the parent
      // widgets, whose filter is this one, and ask again.
      key->accept();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}
