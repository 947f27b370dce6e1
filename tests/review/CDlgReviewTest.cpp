#include "review/CDlgReview.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <functional>
#include <opencv2/videoio.hpp>

#include "ReviewFiles.h"
#include "TestSupport.h"
#include "camera/EventRing.h"
#include "camera/ViewRecord.h"
#include "monitor/PictureFrame.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "widgets/CiPlotX.h"

namespace {

using reviewfiles::Roi;
using reviewfiles::stored;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList rowTexts(QTableWidget& table, int row) {
  QStringList texts;
  for (int c = 0; c < table.columnCount(); ++c) texts << table.item(row, c)->text();
  return texts;
}

// A review over a view whose program folder is a temporary home; events are
// logged by the camera side's ring writer, recordings written in their format.
class CDlgReviewTest : public ::testing::Test {
 protected:
  CDlgReviewTest() : previous_(g_pViewRecord) {
    view.initPaths(home.path());
    g_pViewRecord = &view;
  }
  ~CDlgReviewTest() override { g_pViewRecord = previous_; }

  // Event n: camera n + 2, ROI n, 85.7 + n degrees, recording "10150n" of
  // three 4 x 3 frames (frame f is 20.0 + f everywhere, 40.0 + f at (1, 1)).
  void logEvents(int count) {
    QDir().mkpath(home.file("rec"));
    for (int n = 0; n < count; ++n) {
      const QString time = QStringLiteral("10150%1").arg(n);
      const QString path = home.file("rec/") + time;
      std::vector<int16_t> values;
      for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 12; ++i) values.push_back(stored(i == 5 ? 400 + 10 * f : 200 + 10 * f));
      ASSERT_TRUE(reviewfiles::writeFile(path + ".bin", reviewfiles::binBytes(4, 3, values)));
      ASSERT_TRUE(
          reviewfiles::writeIni(path + ".ini", "Kiln", 2, 10.0,
                                {Roi{0, 0, 0, 2, 2, 0}, Roi{2, 3, 2, 3, 2, 1, 60.0, 95.0, 4.5}}));
      WriteEventLog(n + 2, QStringLiteral("가열로"), QStringLiteral("20261217"), time, path, n,
                    85.7f + float(n));
    }
  }

  testsupport::ProgramHome home;
  RecordingMessageService messages;  // recordings without video
  ViewRecord view;

 private:
  ViewRecord* previous_;
};

TEST_F(CDlgReviewTest, OpeningAnEventShowsItsRoisAndPlaysItIntoThePlot) {
  logEvents(2);
  CDlgReview dlg(view);
  ASSERT_EQ(dlg.eventList().count(), 2);
  EXPECT_EQ(dlg.eventList().item(1)->text(), "20261217_101501_Cam4");

  dlg.OnLbnDblclkEventList();  // no row selected: nothing opens
  EXPECT_FALSE(dlg.recording().thermalLoaded);

  dlg.eventList().setCurrentRow(1);
  dlg.OnLbnDblclkEventList();
  ASSERT_TRUE(dlg.recording().thermalLoaded);
  EXPECT_EQ(rowTexts(dlg.roiList(), 0), QStringList({"1", "MAX", "80.0", "120.0", "-"}));
  EXPECT_EQ(rowTexts(dlg.roiList(), 1), QStringList({"2", "", "", "", ""}));
  EXPECT_EQ(rowTexts(dlg.roiList(), 2), QStringList({"3", "MIN", "60.0", "95.0", "4.5"}));
  EXPECT_EQ(dlg.roiList().rowCount(), 20);
  EXPECT_EQ(dlg.deltaAllowanceText(), "10.0");
  EXPECT_TRUE(dlg.engine().timerActive());

  // Paused ticks redraw without plotting.
  dlg.engine().OnTimer();
  EXPECT_EQ(dlg.plot().pointCount(0), 0);
  EXPECT_FALSE(dlg.thermalPicture().image().GetImage().empty());

  dlg.OnBnClickedPlay();
  EXPECT_EQ(dlg.playButton().text(), "■");
  dlg.engine().OnTimer();
  dlg.engine().OnTimer();
  EXPECT_EQ(dlg.plot().pointCount(0), 2);
  EXPECT_EQ(dlg.plot().pointCount(2), 2);
  EXPECT_EQ(dlg.plot().pointCount(1), 0);

  dlg.OnBnClickedPlay();
  EXPECT_EQ(dlg.playButton().text(), "▶");
  const qint64 paused = dlg.engine().position();
  dlg.engine().OnTimer();
  EXPECT_EQ(dlg.plot().pointCount(0), 2);
  EXPECT_EQ(dlg.engine().position(), paused);

  dlg.OnBnClickedPrevFrame();
  EXPECT_EQ(dlg.engine().position(), paused - 12);
  dlg.OnBnClickedNextFrame();
  EXPECT_EQ(dlg.engine().position(), paused);

  // Opening another recording clears the plot.
  dlg.eventList().setCurrentRow(0);
  dlg.OnLbnDblclkEventList();
  EXPECT_EQ(dlg.plot().pointCount(0), 0);

  // No video: the visible picture stays as it was.
  EXPECT_TRUE(dlg.visiblePicture().image().GetImage().empty());
}

TEST_F(CDlgReviewTest, VideoShowsItsFirstFrameThenPlaysToItsEnd) {
  logEvents(1);
  {
    cv::VideoWriter writer(home.file("rec/101500.avi").toStdString(),
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(64, 48));
    ASSERT_TRUE(writer.isOpened());
    writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(220, 20, 20)));
    writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(20, 220, 20)));
  }
  CDlgReview dlg(view);
  dlg.OpenRecording(home.file("rec/101500.bin"));
  ASSERT_TRUE(dlg.recording().visibleLoaded);
  const auto pixel = [&] { return dlg.display().visibleDisplay().at<cv::Vec3b>(300, 10); };

  dlg.engine().OnTimer();
  EXPECT_GT(pixel()[0], 180);  // the first frame, stretched to the picture
  EXPECT_LT(pixel()[1], 60);
  ASSERT_FALSE(dlg.visiblePicture().image().GetImage().empty());
  dlg.engine().OnTimer();  // paused: the video stays
  EXPECT_GT(pixel()[0], 180);

  dlg.OnBnClickedPlay();
  dlg.engine().OnTimer();
  EXPECT_GT(pixel()[1], 180);
  EXPECT_LT(pixel()[0], 60);
  dlg.engine().OnTimer();  // no further frame: playback ends
  EXPECT_FALSE(dlg.engine().playing());
  EXPECT_TRUE(dlg.engine().atEnd());
  EXPECT_EQ(dlg.playButton().text(), "▶");
  EXPECT_GT(pixel()[1], 180);  // the last frame stays
}

TEST_F(CDlgReviewTest, CsvCaptureAsksForItsPathOnlyWhenTicked) {
  logEvents(1);
  CDlgReview dlg(view);
  std::vector<CDlgReview::FileDialogKind> asked;
  const QString csvPath = home.file("capture.csv");
  dlg.setPathChooser([&](CDlgReview::FileDialogKind kind) {
    asked.push_back(kind);
    return csvPath;
  });
  dlg.OpenRecording(home.file("rec/101500.bin"));
  dlg.OnBnClickedPlay();
  dlg.OnBnClickedPlay();
  EXPECT_TRUE(asked.empty());
  dlg.csvBox().setChecked(true);
  dlg.OnBnClickedPlay();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], CDlgReview::FileDialogKind::SaveCsv);
  EXPECT_TRUE(dlg.engine().csvOpen());
  dlg.engine().OnTimer();
  dlg.OnBnClickedPlay();
  EXPECT_FALSE(dlg.engine().csvOpen());
  // ROI 1 and ROI 3 by their maxima, at the recording's time of day.
  EXPECT_EQ(readAll(csvPath), QByteArray("10_15_00,40.0,20.0,\r\n"));
}

TEST_F(CDlgReviewTest, CancellingOpenFileLeavesALoadedRecordingRunning) {
  logEvents(1);
  CDlgReview dlg(view);
  dlg.setPathChooser([](CDlgReview::FileDialogKind) { return QString(); });
  dlg.OnBnClickedOpenFile();
  EXPECT_FALSE(dlg.engine().timerActive());  // nothing loaded: no clock

  dlg.OpenRecording(home.file("rec/101500.bin"));
  dlg.OnBnClickedPlay();
  dlg.OnBnClickedOpenFile();
  EXPECT_TRUE(dlg.engine().playing());
  EXPECT_TRUE(dlg.engine().timerActive());
  EXPECT_EQ(dlg.engine().timerIntervalMs(), dlg.engine().periodMs());
}

TEST_F(CDlgReviewTest, FileDialogsFilterTheirFilesAndStartWithAnEmptyName) {
  using Kind = CDlgReview::FileDialogKind;
  const struct {
    Kind kind;
    QFileDialog::AcceptMode mode;
    const char* filter;
  } cases[] = {
      {Kind::OpenRecording, QFileDialog::AcceptOpen, "Recordings (*.bin *.avi)"},
      {Kind::SaveEventText, QFileDialog::AcceptSave, "Text files (*.txt)"},
  };
  CDlgReview dlg(view);
  for (const auto& c : cases) {
    const auto dialog = CDlgReview::makeFileDialog(&dlg, c.kind);
    EXPECT_EQ(dialog->acceptMode(), c.mode);
    EXPECT_EQ(dialog->nameFilters().value(0), QString::fromLatin1(c.filter));
    EXPECT_EQ(dialog->selectedNameFilter(), QString::fromLatin1(c.filter));
    const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << c.filter;
  }
}

TEST_F(CDlgReviewTest, EnterClosesTheWindowUnlessAButtonHasTheFocus) {
  logEvents(1);
  CDlgReview dlg(view);
  dlg.show();
  dlg.activateWindow();
  int opened = 0;
  dlg.setPathChooser([&](CDlgReview::FileDialogKind) {
    ++opened;
    return QString();
  });
  QPushButton* openFile = nullptr;
  for (QPushButton* b : dlg.findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Open File")) openFile = b;
  ASSERT_NE(openFile, nullptr);
  openFile->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&dlg, &enter);
  EXPECT_EQ(opened, 1);  // the focused button was pressed
  EXPECT_TRUE(dlg.isVisible());

  dlg.eventList().setFocus();
  QApplication::sendEvent(&dlg.eventList(), &enter);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Events a camera logs while the window is open are not in its list, and
// so not in the file either.
TEST_F(CDlgReviewTest, MakeFileWritesOneLinePerListedEvent) {
  logEvents(2);
  CDlgReview dlg(view);
  for (int n = 0; n < 2; ++n)
    WriteEventLog(9, QStringLiteral("Dryer"), QStringLiteral("20261217"), QStringLiteral("111111"),
                  home.file("rec/111111"), 4, 99.5f);
  ASSERT_EQ(dlg.eventList().count(), 2);
  const QString path = home.file("events.txt");
  QFile::remove(path);
  reviewfiles::writeFile(path, "old contents that are longer than the export");
  dlg.setPathChooser([&](CDlgReview::FileDialogKind kind) {
    EXPECT_EQ(kind, CDlgReview::FileDialogKind::SaveEventText);
    return path;
  });
  dlg.OnBnClickedMakeFile();
  EXPECT_EQ(readAll(path), QByteArray("20261217 101500 CAM:3 ROI:1 Temp:85.7 \n"
                                      "20261217 101501 CAM:4 ROI:2 Temp:86.7 \n"));
}

TEST_F(CDlgReviewTest, MakeFileOfAnEmptyListOrAnUncreatableFile) {
  CDlgReview dlg(view);
  EXPECT_EQ(dlg.eventList().count(), 0);
  const QString path = home.file("empty.txt");
  dlg.setPathChooser([&](CDlgReview::FileDialogKind) { return path; });
  dlg.OnBnClickedMakeFile();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(readAll(path).isEmpty());

  const QString nowhere = home.file("no/such/folder/events.txt");
  dlg.setPathChooser([&](CDlgReview::FileDialogKind) { return nowhere; });
  dlg.OnBnClickedMakeFile();
  EXPECT_FALSE(QFile::exists(nowhere));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CDlgReviewTest, DeleteRemovesTheSelectedEventFromTheList) {
  logEvents(3);
  CDlgReview dlg(view);
  dlg.OnBnClickedDelete();  // nothing selected
  ASSERT_EQ(dlg.eventList().count(), 3);
  dlg.eventList().setCurrentRow(1);
  dlg.OnBnClickedDelete();
  ASSERT_EQ(dlg.eventList().count(), 2);
  EXPECT_EQ(dlg.eventList().item(0)->text(), "20261217_101500_Cam3");
  EXPECT_EQ(dlg.eventList().item(1)->text(), "20261217_101502_Cam5");
  EXPECT_EQ(dlg.eventLog().listedCount(), 2);
  // The recording stays on disk.
  EXPECT_TRUE(QFile::exists(home.file("rec/101501.bin")));
}

// On a shown dialog the list makes its first row current when it takes the
// focus; that is no selection, and Delete with no selection deletes nothing.
// A camera that logs an event while the review is open keeps it through a
// later Delete.
TEST_F(CDlgReviewTest, DeleteNeedsASelectionAndKeepsEventsLoggedMeanwhile) {
  logEvents(3);
  const QByteArray ring = readAll(view.m_strEventPath);
  CDlgReview dlg(view);
  dlg.show();
  dlg.activateWindow();
  dlg.eventList().setFocus();
  ASSERT_TRUE(testsupport::waitUntil([&] { return dlg.eventList().hasFocus(); }));
  ASSERT_EQ(dlg.eventList().currentRow(), 0);
  dlg.OnBnClickedDelete();
  EXPECT_EQ(dlg.eventList().count(), 3);
  EXPECT_EQ(view.m_nEventCnt, 3);
  EXPECT_EQ(readAll(view.m_strEventPath), ring);

  WriteEventLog(9, QStringLiteral("Dryer"), QStringLiteral("20261217"), QStringLiteral("111111"),
                home.file("rec/111111"), 4, 99.5f);
  dlg.eventList().setCurrentRow(0);
  dlg.OnBnClickedDelete();
  const QStringList expected{"20261217_101501_Cam4", "20261217_101502_Cam5",
                             "20261217_111111_Cam10"};
  QStringList shown;
  for (int i = 0; i < dlg.eventList().count(); ++i) shown << dlg.eventList().item(i)->text();
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(view.m_nEventCnt, 3);
  const IniFile after(view.m_strEventPath);
  EXPECT_EQ(after.value(u"EVENT2", u"TIME"), "111111");
  EXPECT_EQ(after.value(u"EVENT2", u"TEMP"), "99.5");
  EXPECT_EQ(profileString(view.m_strIniPath, u"SET", u"EVENTCNT"), "3");
}

TEST_F(CDlgReviewTest, ReportButtonHandsTheWindowToTheReport) {
  CDlgReview dlg(view);
  dlg.OnBnClickedReport();  // no report wired: nothing
  CDlgReview* handed = nullptr;
  dlg.setReportHandler([&](CDlgReview& d) { handed = &d; });
  dlg.OnBnClickedReport();
  EXPECT_EQ(handed, &dlg);
}

TEST_F(CDlgReviewTest, PaletteComboAndChannelClick) {
  CDlgReview dlg(view);
  ASSERT_EQ(dlg.paletteBox().count(), 8);
  EXPECT_EQ(dlg.paletteBox().itemText(7), "Rainbow2");
  dlg.paletteBox().setCurrentIndex(3);
  EXPECT_EQ(dlg.display().palette(), 3);
  ASSERT_EQ(dlg.plot().channelCount(), 10);
  EXPECT_EQ(dlg.plot().channelTitle(9), "ROI 10");
  dlg.OnPlotChannelClicked(4);
  dlg.OnPlotChannelClicked(2);
  EXPECT_EQ(dlg.plot().channelLineWidth(2), 3);
  EXPECT_EQ(dlg.plot().channelLineWidth(4), 1);
}

// The review tells the operator, naming the file, when the ring it opens
// cannot be read whole: once the window is up, not before.
TEST_F(CDlgReviewTest, OpeningAnUnreadableRingSaysSo) {
  logEvents(2);
  QByteArray ring = readAll(view.m_strEventPath);
  ring.append("[NOTE]\nTEXT=\xFF\n");
  {
    QFile f(view.m_strEventPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ring);
  }
  CDlgReview dlg(view);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(dlg.eventList().count(), 2);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !messages.shown.empty(); }));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, eventring::unreadableText(1, view.m_strEventPath));

  dlg.eventList().setCurrentRow(0);
  dlg.OnBnClickedDelete();
  EXPECT_EQ(dlg.eventList().count(), 2);
  EXPECT_EQ(readAll(view.m_strEventPath), ring);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, eventring::notSavedText(1, view.m_strEventPath));
}

// The ring was read whole when the review opened and can no longer be read
// when Delete re-reads it (nothing of it at all, or one camera number in
// neither encoding): no file changes, the operator is told, and the list,
// its selection and Make File's lines stay exactly as they were.
TEST_F(CDlgReviewTest, ADeleteOnARingThatTurnedUnreadableKeepsTheListAsItWas) {
  const struct {
    const char* name;
    std::function<void(const QString& ring)> spoil;
  } cases[] = {
      {"a folder in its place",
       [](const QString& ring) {
         QFile::remove(ring);
         QDir().mkpath(ring);
       }},
      {"a camera number in neither encoding",
       [](const QString& ring) {
         QByteArray bytes = readAll(ring);
         bytes.replace("CAM=3", "CAM=\xFF");
         QFile f(ring);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(view.m_strEventPath).removeRecursively();
    QFile::remove(view.m_strEventPath);
    view.m_nEventCnt = 0;
    logEvents(3);
    CDlgReview dlg(view);
    const QString exported = home.file("events.txt");
    dlg.setPathChooser([&](CDlgReview::FileDialogKind) { return exported; });
    dlg.OnBnClickedMakeFile();
    const QByteArray lines = readAll(exported);
    ASSERT_EQ(lines.count('\n'), 3);
    QStringList labels;
    for (int i = 0; i < dlg.eventList().count(); ++i) labels << dlg.eventList().item(i)->text();

    c.spoil(view.m_strEventPath);
    const QByteArray settings = readAll(view.m_strIniPath);
    messages.shown.clear();
    dlg.eventList().setCurrentRow(1);
    dlg.OnBnClickedDelete();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, eventring::notSavedText(1, view.m_strEventPath));
    EXPECT_EQ(readAll(view.m_strIniPath), settings);
    EXPECT_EQ(view.m_nEventCnt, 3);
    QStringList shown;
    for (int i = 0; i < dlg.eventList().count(); ++i) shown << dlg.eventList().item(i)->text();
    EXPECT_EQ(shown.join(u' ').toStdString(), labels.join(u' ').toStdString());
    EXPECT_EQ(dlg.eventList().currentRow(), 1);
    QFile::remove(exported);
    dlg.OnBnClickedMakeFile();
    EXPECT_EQ(readAll(exported).toStdString(), lines.toStdString());
  }
}

}  // namespace

// The window fits a 1280 x 800 screen with room for its frame, every
// control inside it; the ROI list shows its modes and levels whole, all
// columns side by side.
TEST_F(CDlgReviewTest, FitsA1280By800ScreenAndTheRoiListShowsItsTextsWhole) {
  logEvents(1);
  CDlgReview dlg(view);
  dlg.eventList().setCurrentRow(0);
  dlg.OnLbnDblclkEventList();
  dlg.show();
  QCoreApplication::processEvents();

  EXPECT_LE(dlg.width(), 1280 - 16);
  EXPECT_LE(dlg.height(), 800 - 48);
  for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isWindow() || !w->isVisible()) continue;
    EXPECT_TRUE(dlg.rect().contains(w->geometry()))
        << w->metaObject()->className() << " " << w->geometry().x() << "," << w->geometry().y();
    // Texts whole: no label, box or button narrower than its text.
    const QString text = w->property("text").toString();
    if (qobject_cast<QPushButton*>(w)) {
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
      EXPECT_GE(w->width(), w->sizeHint().width()) << text.toStdString() << " at " << w->x();
    }
  }

  QTableWidget& list = dlg.roiList();
  ASSERT_EQ(rowTexts(list, 0), QStringList({"1", "MAX", "80.0", "120.0", "-"}));
  ASSERT_EQ(rowTexts(list, 2), QStringList({"3", "MIN", "60.0", "95.0", "4.5"}));
  const QFontMetrics fm(list.font());
  // The view leaves a few pixels each side of a cell's text.
  const int margins =
      2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  for (int c = 0; c < list.columnCount(); ++c) {
    SCOPED_TRACE(c);
    QStringList texts = {list.horizontalHeaderItem(c)->text()};
    for (int r = 0; r < list.rowCount(); ++r) texts << list.item(r, c)->text();
    for (const QString& text : texts)
      EXPECT_LE(fm.horizontalAdvance(text) + margins, list.columnWidth(c)) << text.toStdString();
  }
  EXPECT_LE(list.horizontalHeader()->length(), list.viewport()->width());
  EXPECT_GE(fm.height(), 10);  // still readable
  dlg.hide();
}

// "<" moves the chart time back without plotting; ">" then plots the frame
// on show at that earlier time. Stepped back further than the plot's span,
// that point starts the plot again instead of being dropped as too old.
TEST_F(CDlgReviewTest, StepsBackThenForwardAlwaysPlotTheFrameOnShow) {
  logEvents(1);
  CDlgReview dlg(view);
  dlg.eventList().setCurrentRow(0);
  dlg.OnLbnDblclkEventList();
  dlg.OnBnClickedPlay();
  dlg.engine().OnTimer();
  dlg.engine().OnTimer();
  dlg.OnBnClickedPlay();
  ASSERT_EQ(dlg.plot().pointCount(0), 2);

  dlg.OnBnClickedPrevFrame();
  dlg.OnBnClickedNextFrame();
  EXPECT_EQ(dlg.plot().pointCount(0), 3);

  // Past the 30 s span: one step is 72.7 ms at x1.
  for (int i = 0; i < 501; ++i) dlg.OnBnClickedPrevFrame();
  const double plotted = dlg.engine().chartTime();
  dlg.OnBnClickedNextFrame();
  EXPECT_EQ(dlg.plot().pointCount(0), 1);
  EXPECT_DOUBLE_EQ(dlg.plot().visibleXRange().second, plotted);
  dlg.OnBnClickedNextFrame();
  EXPECT_EQ(dlg.plot().pointCount(0), 2);
}
