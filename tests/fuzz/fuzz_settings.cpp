// A settings text through every reader of the settings files, and on into
// what the values drive: the main settings into the camera units (their
// links, radiometric terms and manual range, one frame and the cell drawing),
// the ROI file into two cameras' ROIs and masks, a recording's .ini into the
// review's ROI list and overlay, and the event ring into the review's list
// and its text export.
//
// Input: the text of one file, read as each of the four (so that one input
// can name sections of all of them).
#include <QByteArray>
#include <QCoreApplication>
#include <opencv2/core.hpp>

#include "CameraLinkFixtures.h"
#include "FuzzSupport.h"
#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/MainSettingsLoader.h"
#include "camera/ViewRecord.h"
#include "monitor/CellImage.h"
#include "monitor/CellPainter.h"
#include "monitor/CellSource.h"
#include "monitor/GridLayout.h"
#include "review/EventListText.h"
#include "review/ReviewDisplay.h"
#include "review/ReviewEventLog.h"
#include "review/ReviewRecording.h"

namespace {

constexpr int kUnits = 2;

// What a linked camera does with its settings until its first cell is drawn.
void runCamera(CDlgLive& unit, const ViewRecord& view) {
  // Datagrams come from here, never from a socket.
  unit.m_nPort = 0;
  unit.Relink();
  CameraLink* link = unit.m_pLink;
  if (!link) return;
  link->SetManualRange(unit.m_fManualL, unit.m_fManualH, unit.m_bAuto == 0);
  // Raw 7000 with a slope across the frame, so that it has extremes.
  linktest::feed(*link, linktest::frameDatagrams(link->width(),
                                                 [](int x, int y) { return 7000 + x + y; }));
  fuzzsupport::RunUnitPasses(unit);

  const int layout = gridlayout::normalizeCode(view.m_nLayoutCode);
  cellpainter::CellImages images;
  cv::Mat bar;
  cellpainter::makeCellImages(images, bar, cv::Size(320, 240), 29);
  const CellSource source = copyCellSource(unit, unit.m_nOptionA);
  cv::Mat* image = cellpainter::renderCellImage(source, layout, 256, images);
  if (!image) return;
  cellpainter::OverlayStyle style;
  style.colorSetting = view.m_nColor;
  style.fontSize = view.m_nFontSize;
  style.nuvat = view.m_bNuvat != 0;
  style.largeCells = gridlayout::isLargeCellLayout(layout);
  cellpainter::drawMasks(*image, source);
  cellpainter::drawRoiOverlay(*image, source, style);
  cellpainter::ColourBarImages barImages;
  cellpainter::drawColourBar(bar, barImages, source, style);
}

void readRecordingInfo(const QString& path) {
  ReviewRecording rec;
  rec.iniPath = path;
  rec.LoadRecordingInfo();
  for (int i = 0; i < ReviewRecording::kRoiCount; ++i) (void)rec.roiRowTexts(i);
  (void)rec.deltaAllowanceText();
  cv::Mat display(218, 332, CV_8UC3, cv::Scalar::all(0));
  cv::Mat report = display.clone();
  ReviewDisplay::DrawRoiOverlay(rec.rois, 160, 120, display, report);
}

void readEventRing(ViewRecord& view) {
  ReviewEventLog log(view);
  log.ReadEventLog();
  (void)log.labels();
  (void)eventListText(log);
  (void)log.recordingPath(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzzsupport::WriteScratchFile(
      QStringLiteral("settings.ini"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  ViewRecord view;
  view.initPaths(fuzzsupport::ScratchFolder());
  view.m_strIniPath = view.m_strRoiPath = view.m_strEventPath = path;
  g_pViewRecord = &view;
  {
    CDlgLive units[kUnits] = {CDlgLive(0), CDlgLive(1)};
    for (int k = 0; k < kUnits; ++k) view.m_pLive[k] = &units[k];
    LoadMainSettings(view, path);
    for (CDlgLive& unit : units) runCamera(unit, view);
  }
  readRecordingInfo(path);
  readEventRing(view);
  g_pViewRecord = nullptr;
  return 0;
}
