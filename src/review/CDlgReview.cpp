/*
 * Lays out the replay window and joins its controls to engine_, which works on the recording in
 * rec_. The engine's signals come back as plot points, the play button's text, a scaling step for
 * a decoded frame and a request to draw; DrawFrames then has display_ render from rec_ and puts
 * the images into the two picture frames. The event list shows the labels of log_ row for row, so
 * a row number serves as the log's index. The handlers that load another recording stop the
 * engine's timer first.
 */
#include "review/CDlgReview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <numeric>
#include <vector>

#include "camera/EventRing.h"
#include "camera/ViewRecord.h"
#include "monitor/PictureFrame.h"
#include "platform/MessageService.h"
#include "platform/UiHandoff.h"
#include "review/EventListText.h"
#include "widgets/CiPlotX.h"
#include "widgets/WindowOrder.h"

namespace {

// The window is laid out in dialog units: 3/2 pixels across and 13/8 down,
// which makes it 1258 x 687 with every control and the close box on a
// 1280 x 800 screen (the 7/4 of an 8-point font made it 1469 wide).
int unitsX(int units) { return units * 3 / 2; }
// Integer division drops the fraction: 7 units down are 91 / 8 = 11 pixels.
int unitsY(int units) { return units * 13 / 8; }

// Returns the widget it was given, so a control can be created, placed and stored in one
// expression.
template <typename W>
W* place(W* widget, int x, int y, int width, int height) {
  widget->setGeometry(unitsX(x), unitsY(y), unitsX(width), unitsY(height));
  return widget;
}

// The ROI list's font: as large as lets every column show its texts whole.
constexpr int kRoiListLargestFontPx = 14;
constexpr int kRoiListSmallestFontPx = 8;

constexpr int kPlotChannels = 10;
// Taken as days, this is 0.000347222 * 86400, about 30 seconds across the plot.
constexpr double kPlotSpanDays = 0.000347222;
constexpr int kHighlightWidth = 3;
constexpr int kRoiRows = ReviewRecording::kRoiCount;

// Runs the dialog and gives the first chosen path. An empty string stands for a cancelled dialog,
// and the callers test for just that.
QString defaultChooser(QWidget* parent, CDlgReview::FileDialogKind kind) {
  const std::unique_ptr<QFileDialog> dialog = CDlgReview::makeFileDialog(parent, kind);
  if (runWindowModal(*dialog) != QDialog::Accepted) return QString();
  const QStringList chosen = dialog->selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

// Restores the cursor however the scope is left.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// The caller owns the dialog and has to run it; here it is only set up for the kind of file asked
// for.
std::unique_ptr<QFileDialog> CDlgReview::makeFileDialog(QWidget* parent, FileDialogKind kind) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  switch (kind) {
    case FileDialogKind::OpenRecording:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::ExistingFile);
      dialog->setNameFilters(
          {QStringLiteral("Recordings (*.bin *.avi)"), QStringLiteral("All files (*)")});
      break;
    case FileDialogKind::SaveEventText:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setNameFilters(
          {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
      // The default suffix is added when the typed name has none, so "events" is saved as
      // "events.txt".
      dialog->setDefaultSuffix(QStringLiteral("txt"));
      break;
    case FileDialogKind::SaveCsv:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setNameFilters(
          {QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
      dialog->setDefaultSuffix(QStringLiteral("csv"));
      // Together with the default suffix, accepting this preset name gives "capture.csv".
      dialog->selectFile(QStringLiteral("capture"));
      break;
  }
  return dialog;
}

// Creates the controls, connects them and the engine, and leaves the filling of lists and plot to
// OnInitDialog at the end.
CDlgReview::CDlgReview(ViewRecord& view, QWidget* parent)
    : QDialog(parent), view_(view), log_(view), engine_(rec_) {
  chooser_ = [this](FileDialogKind kind) { return defaultChooser(this, kind); };
  setWindowTitle(QStringLiteral("Review "));
  setFixedSize(unitsX(839), unitsY(423));
  // Without tracking, move events arrive only while a button is held, and mouseMoveEvent would
  // miss plain cursor movement.
  setMouseTracking(true);

  place(new QGroupBox(QStringLiteral("Event List"), this), 7, 3, 147, 413);
  events_ = place(new QListWidget(this), 9, 15, 140, 371);
  auto* remove = place(new QPushButton(QStringLiteral("Delete"), this), 9, 394, 68, 18);
  auto* makeFile = place(new QPushButton(QStringLiteral("Make File"), this), 81, 394, 68, 18);
  thermal_ = place(new PictureFrame(this), 162, 7, 332, 218);
  visible_ = place(new PictureFrame(this), 499, 7, 332, 218);
  roiList_ = place(new QTableWidget(this), 162, 227, 140, 144);
  plot_ = place(new CiPlotX(this), 307, 227, 525, 159);
  place(new QLabel(QStringLiteral("ΔT Allow Temp:"), this), 161, 376, 70, 8);
  deltaAllowance_ = place(new QLabel(QStringLiteral("-"), this), 233, 376, 30, 8);
  csv_ = place(new QCheckBox(QStringLiteral("CSV"), this), 268, 375, 36, 10);
  place(new QGroupBox(this), 162, 386, 84, 30);
  auto* open = place(new QPushButton(QStringLiteral("Open File"), this), 169, 394, 72, 18);
  place(new QGroupBox(this), 251, 386, 144, 30);
  auto* prev = place(new QPushButton(QStringLiteral("<"), this), 258, 394, 34, 18);
  play_ = place(new QPushButton(QStringLiteral("▶"), this), 302, 394, 43, 18);
  auto* next = place(new QPushButton(QStringLiteral(">"), this), 354, 394, 34, 18);
  place(new QGroupBox(this), 399, 386, 120, 30);
  auto* speeds = new QButtonGroup(this);
  const struct {
    const char* text;
    int x, width;
    ReplaySpeed speed;
  } radios[] = {{"x0.5", 403, 35, ReplaySpeed::Half},
                {"x1", 438, 27, ReplaySpeed::Normal},
                {"x2", 465, 27, ReplaySpeed::Double},
                {"x4", 492, 27, ReplaySpeed::Quadruple}};
  for (const auto& r : radios) {
    auto* radio = place(new QRadioButton(QString::fromLatin1(r.text), this), r.x, 398, r.width, 10);
    speeds->addButton(radio);
    radio->setChecked(r.speed == ReplaySpeed::Normal);
    // The speed is captured by value because r is gone once the loop ends. clicked is not emitted
    // by setChecked, so presetting x1 calls no handler.
    connect(radio, &QRadioButton::clicked, this, [this, s = r.speed] { OnBnClickedSpeed(s); });
  }
  place(new QGroupBox(this), 523, 386, 184, 30);
  palette_ = place(new QComboBox(this), 532, 397, 166, 12);
  auto* report = place(new QPushButton(QStringLiteral("Report"), this), 713, 393, 119, 18);
  // The cursor temperature is the window's: the pictures let the mouse through.
  for (PictureFrame* picture : {thermal_, visible_})
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  // An auto-default button handles Enter by itself when it has the focus. With this off, the key
  // goes on to the window, where keyPressEvent decides.
  for (QPushButton* b : {remove, makeFile, open, prev, play_, next, report})
    b->setAutoDefault(false);

  connect(events_, &QListWidget::itemDoubleClicked, this, [this] { OnLbnDblclkEventList(); });
  connect(remove, &QPushButton::clicked, this, &CDlgReview::OnBnClickedDelete);
  connect(makeFile, &QPushButton::clicked, this, &CDlgReview::OnBnClickedMakeFile);
  connect(open, &QPushButton::clicked, this, &CDlgReview::OnBnClickedOpenFile);
  connect(prev, &QPushButton::clicked, this, &CDlgReview::OnBnClickedPrevFrame);
  connect(play_, &QPushButton::clicked, this, &CDlgReview::OnBnClickedPlay);
  connect(next, &QPushButton::clicked, this, &CDlgReview::OnBnClickedNextFrame);
  connect(report, &QPushButton::clicked, this, &CDlgReview::OnBnClickedReport);
  connect(plot_, &CiPlotX::channelClicked, this, &CDlgReview::OnPlotChannelClicked);

  connect(&engine_, &ReplayEngine::plotCleared, plot_, &CiPlotX::clearData);
  connect(&engine_, &ReplayEngine::plotPoint, plot_,
          [this](int channel, double x, double y) { plot_->addPoint(channel, x, y); });
  connect(&engine_, &ReplayEngine::playingChanged, this, [this](bool playing) {
    play_->setText(playing ? QStringLiteral("■") : QStringLiteral("▶"));
  });
  connect(&engine_, &ReplayEngine::frameDecoded, this, [this] {
    ReviewDisplay::ScaleFrame(rec_, engine_.frameMin(), engine_.frameMax(), engine_.frameMean());
  });
  connect(&engine_, &ReplayEngine::drawFrames, this, &CDlgReview::DrawFrames);

  // Has to come last: it reads the geometry of thermal_ and fills the list, plot and palette box
  // created above.
  OnInitDialog();
}

CDlgReview::~CDlgReview() {
  // Closing stops the clock before the recording and the pictures go.
  engine_.StopTimer();
  // Cuts the connections that have this window as receiver, so no engine signal runs one of its
  // handlers while the members are being destroyed.
  disconnect(&engine_, nullptr, this, nullptr);
}

void CDlgReview::OnInitDialog() {
  rec_.ResetRois();
  rec_.thermalLoaded = false;
  rec_.visibleLoaded = false;
  display_.init(thermal_->width(), thermal_->height());
  // The origin is in window coordinates, 243 across and 11 down, because mouseMoveEvent passes on
  // positions in the window, not in the picture.
  display_.setOrigin(thermal_->x(), thermal_->y());

  plot_->setLegendVisible(false);
  plot_->setBackgroundColor(0x404040);
  plot_->setChannelTitle(0, QStringLiteral("ROI 1"));
  // Channel 0 is titled above without being added; the loop adds nine more, for ROI 2 to ROI 10,
  // and titles each at the index addChannel returns.
  for (int k = 2; k <= kPlotChannels; ++k)
    plot_->setChannelTitle(plot_->addChannel(), QStringLiteral("ROI %1").arg(k));
  plot_->setXAxisLabelStyle(PlotLabelStyle::DateTime);
  plot_->setXAxisLabelFormat(QStringLiteral("hh:nn:ss"));
  plot_->setXAxisSpan(kPlotSpanDays);
  plot_->setYAxisTitle(QStringLiteral("Temp(C')"));
  plot_->setYAxisAutoScale(true);

  ReadEventLog();

  roiList_->setShowGrid(true);
  // Twenty rows never fit its height: the bar is always there, so the room
  // for the columns is known before the window shows.
  roiList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  roiList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  roiList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  roiList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  roiList_->verticalHeader()->hide();
  const QStringList headers = {QStringLiteral("#"), QStringLiteral("CHK"), QStringLiteral("Lv1"),
                               QStringLiteral("Lv2"), QStringLiteral("ΔT")};
  roiList_->setColumnCount(int(headers.size()));
  roiList_->setHorizontalHeaderLabels(headers);
  FillRoiList();

  for (const char* name : ReviewDisplay::kPaletteNames)
    palette_->addItem(QString::fromLatin1(name));
  palette_->setCurrentIndex(0);
  // Connected only after the box is filled and set to its first entry, so neither step calls the
  // handler.
  connect(palette_, &QComboBox::currentIndexChanged, this, &CDlgReview::OnCbnSelchangePalette);
}

void CDlgReview::ReadEventLog() {
  log_.ReadEventLog();
  ShowEventList();
  // Told once the window is up: the list may lack entries the file holds.
  if (!log_.faultPath().isEmpty()) {
    // The text is built now and captured by value, since the job runs later from the event loop.
    // With this window as context, the job is dropped if the window goes first.
    const QString text = eventring::unreadableText(view_.m_nLang, log_.faultPath());
    postToUi(this, [text] { messageBox(text, QString(), MsgButtons::Ok, MsgIcon::Warning); });
  }
}

// Rebuilds the list only when its texts differ from the log's labels, so an unchanged list keeps
// its selection and scroll position.
void CDlgReview::ShowEventList() {
  const QStringList labels = log_.labels();
  QStringList shown;
  for (int row = 0; row < events_->count(); ++row) shown << events_->item(row)->text();
  if (shown == labels) return;
  events_->clear();
  events_->addItems(labels);
}

void CDlgReview::FillRoiList() {
  roiList_->clearContents();
  roiList_->setRowCount(kRoiRows);
  for (int row = 0; row < kRoiRows; ++row) {
    const QStringList texts = rec_.roiRowTexts(row);
    for (int c = 0; c < roiList_->columnCount(); ++c) {
      // A column for which roiRowTexts gives no text gets an empty cell. The table takes ownership
      // of each item, and clearContents above deletes those of the previous fill.
      auto* item = new QTableWidgetItem(c < texts.size() ? texts[c] : QString());
      item->setTextAlignment(Qt::AlignCenter);
      roiList_->setItem(row, c, item);
    }
  }
  deltaAllowance_->setText(rec_.deltaAllowanceText());
  // The fit measures the cell texts, so it has to follow the filling.
  FitRoiList();
}

// Tries the font sizes from large to small and stops at the first whose columns fit. The list is
// 140 units or 210 pixels wide, so a 1 pixel frame and a 16 pixel scroll bar, for example, would
// leave a room of 192.
void CDlgReview::FitRoiList() {
  // A fixed wide font cut "MAX" and "120.0" to "M..." and "1...": the
  // columns take the width of their texts, in the largest font that lets
  // them stand side by side in the list.
  const int room = roiList_->width() - 2 * roiList_->frameWidth() -
                   roiList_->verticalScrollBar()->sizeHint().width();
  QFont font = roiList_->font();
  std::vector<int> widths;
  for (int px = kRoiListLargestFontPx; px >= kRoiListSmallestFontPx; --px) {
    font.setPixelSize(px);
    // Set before measuring, because the size hints follow the font in use.
    roiList_->setFont(font);
    // The table keeps its override protected; the view's is the same call.
    const QAbstractItemView& view = *roiList_;
    widths.clear();
    for (int c = 0; c < roiList_->columnCount(); ++c)
      widths.push_back(
          std::max(view.sizeHintForColumn(c), roiList_->horizontalHeader()->sectionSizeHint(c)));
    // If even the smallest size is too wide, the loop runs out with that font and its widths in
    // place; spare is then negative and no column is widened.
    if (std::accumulate(widths.begin(), widths.end(), 0) <= room) break;
  }
  // The last column takes what is left over.
  const int spare = room - std::accumulate(widths.begin(), widths.end(), 0);
  // With a room of 192 and columns adding up to 180, the last one grows by 12.
  if (!widths.empty() && spare > 0) widths.back() += spare;
  for (int c = 0; c < int(widths.size()); ++c) roiList_->setColumnWidth(c, widths[size_t(c)]);
}

QString CDlgReview::deltaAllowanceText() const { return deltaAllowance_->text(); }

// Gives an empty path both for a cancelled choice and when no chooser is set; callers treat the
// two alike.
QString CDlgReview::choosePath(FileDialogKind kind) {
  return chooser_ ? chooser_(kind) : QString();
}

void CDlgReview::OpenRecording(const QString& path) {
  // Reading a long recording takes a noticeable moment.
  const WaitCursor wait;
  engine_.OpenRecording(path);
  // The ROI texts and the allowance are read from rec_, so they are refreshed once the engine has
  // dealt with the new recording.
  FillRoiList();
}

void CDlgReview::OnLbnDblclkEventList() {
  const int row = events_->currentRow();
  // The row goes to the log as an index, so it is checked against the log's own count; no current
  // row gives -1.
  if (row < 0 || row >= log_.listedCount()) return;
  engine_.StopTimer();
  OpenRecording(log_.recordingPath(row));
}

void CDlgReview::OnBnClickedOpenFile() {
  // Stopped before the dialog opens, so the replay does not run on behind it while a file is being
  // chosen.
  engine_.StopTimer();
  const QString path = choosePath(FileDialogKind::OpenRecording);
  if (!path.isEmpty()) return OpenRecording(path);
  // Cancel: a loaded recording goes on as before.
  if (rec_.thermalLoaded || rec_.visibleLoaded) engine_.ArmTimer(engine_.periodMs());
}

void CDlgReview::OnBnClickedPlay() {
  QString csvPath;
  // The CSV file is asked for only on a press that finds the replay stopped. During a replay,
  // without the check mark or after a cancel, Play gets an empty path.
  if (!engine_.playing() && csv_->isChecked()) csvPath = choosePath(FileDialogKind::SaveCsv);
  engine_.Play(csvPath);
}

void CDlgReview::OnBnClickedPrevFrame() { engine_.PrevFrame(); }
void CDlgReview::OnBnClickedNextFrame() { engine_.NextFrame(); }
void CDlgReview::OnBnClickedSpeed(ReplaySpeed speed) { engine_.SetSpeed(speed); }

void CDlgReview::OnBnClickedDelete() {
  // Only a selected row: the list makes its first row current (not selected)
  // when it takes the focus.
  const QList<QListWidgetItem*> selected = events_->selectedItems();
  // DeleteEvent is reached only with a selected row, and when it returns false the list stays as
  // it is and no message is shown.
  if (selected.isEmpty() || !log_.DeleteEvent(events_->row(selected.first()))) return;
  // The list is brought up to date before the message box, so it already shows the log's new state
  // behind it.
  ShowEventList();
  if (!log_.faultPath().isEmpty()) {
    const int language = view_.m_nLang;
    messageBox(log_.faultWasSave() ? eventring::notSavedText(language, log_.faultPath())
                                   : eventring::unreadableText(language, log_.faultPath()),
               QString(), MsgButtons::Ok, MsgIcon::Warning);
  }
}

void CDlgReview::OnBnClickedMakeFile() {
  const QString path = choosePath(FileDialogKind::SaveEventText);
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  // The text is made from log_, not from the labels in the list widget.
  file.write(eventListText(log_));
}

void CDlgReview::OnBnClickedReport() {
  // The report is made by a callback that gets this window; while none is set, the button does
  // nothing.
  if (report_) report_(*this);
}

void CDlgReview::OnCbnSelchangePalette(int index) {
  // A combo box reports index -1 when it has no current entry, and that is no palette.
  if (index >= 0) display_.setPalette(index);
}

void CDlgReview::OnPlotChannelClicked(int channel) {
  // Every line goes back to width 1 first, so that only the clicked channel stands out.
  for (int k = 0; k < kPlotChannels; ++k) plot_->setChannelLineWidth(k, 1);
  plot_->setChannelLineWidth(channel, kHighlightWidth);
}

// Draws the thermal picture from what rec_ holds, then the visible one if a video is loaded. The
// video moves on by reading from here, so how often this runs sets how fast it advances during a
// replay.
void CDlgReview::DrawFrames() {
  if (rec_.thermalLoaded) {
    display_.DrawThermal(rec_);
    thermal_->setImage(display_.thermalDisplay());
  }
  if (!rec_.visibleLoaded) return;
  if (engine_.firstVisiblePending()) {
    // A video without a first frame leaves the picture as it was.
    display_.ReadVisibleFrame(rec_);
    // Cleared whether or not the read succeeded, so the first frame is tried once and not again at
    // each redraw.
    engine_.setFirstVisiblePending(false);
  }
  // The order of the test matters: when the replay is stopped no frame is read, and a redraw shows
  // the same picture again. A failed read during a replay ends it, and the overlay is still drawn
  // below.
  if (engine_.playing() && !display_.ReadVisibleFrame(rec_)) engine_.EndOfData();
  display_.DrawVisibleOverlay(rec_);
  visible_->setImage(display_.visibleDisplay());
}

void CDlgReview::keyPressEvent(QKeyEvent* event) {
  // Enter closes the window unless a button has the focus, which it presses.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // focusWidget gives the window's focused child; the cast is null for anything but a push
    // button, such as the event list or a radio button, and Enter then accepts the dialog.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      accept();
    }
    // Returning here keeps Enter from QDialog's own handling, which would otherwise act on the
    // same key press.
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDlgReview::mouseMoveEvent(QMouseEvent* event) {
  // Moves reach the window also over the pictures, as these are transparent to the mouse. Buttons
  // and modifiers go along, and display_ sorts out the position by the origin set in OnInitDialog.
  display_.OnMouseMove(rec_, event->buttons(), event->modifiers(), int(event->position().x()),
                       int(event->position().y()));
  QDialog::mouseMoveEvent(event);
}
