/*
 * Builds the finished picture of a cell from a copy of the camera's data. gridCellStyle gathers
 * what decides its look, and makeCellPicture follows that style: base picture, dimming, overlays,
 * colour bar, then image and bar side by side in one QImage. Nothing here takes a lock; the
 * scratch must belong to one caller at a time, while the returned picture is const and can be
 * shared.
 */
#include "monitor/CellPicture.h"

#include <opencv2/imgproc.hpp>

#include "camera/MatImage.h"
#include "camera/Palette.h"
#include "camera/ViewRecord.h"
#include "monitor/DarkTheme.h"
#include "monitor/GridLayout.h"
#include "platform/ColorRef.h"

namespace {

// Type -1 keeps the image's own type, and each channel is halved in place: 200 becomes 100.
void dim(cv::Mat& image) { image.convertTo(image, -1, 0.5); }

}  // namespace

std::optional<CellStyle> gridCellStyle(const ViewRecord& view, cv::Size image, int layoutCode,
                                       const CellKind& kind, const CellLook& look) {
  if (image.empty()) return std::nullopt;
  CellStyle style;
  style.image = image;
  style.pictureWidth = image.width + kind.imageMargin;
  style.barWidth = kind.barWidth;
  style.barColumns = kind.barColumns;
  style.paletteEnd = kind.paletteEnd;
  style.largeCells = gridlayout::isLargeCellLayout(layoutCode);
  style.colorSetting = view.m_nColor;
  style.fontSize = view.m_nFontSize;
  style.nuvat = kind.mainGrid && view.m_bNuvat != 0;
  style.lightDot = kind.mainGrid;
  style.look = look;
  return style;
}

std::shared_ptr<const CellPicture> makeCellPicture(const CellSource& source, const CellStyle& style,
                                                   bool stale, CellPictureScratch& scratch,
                                                   LabelCache* labels) {
  auto picture = std::make_shared<CellPicture>();
  picture->style = style;
  picture->frame = source.frame;
  picture->stale = stale;
  // Set before the drawing, as are the alarm level and the recording state: a picture that drew
  // nothing still carries them to the grid.
  picture->dualReset = (style.look.optionA == 1 || style.look.optionA == 2) && source.dual == 0;
  picture->alarmLevel = source.alarmLevel;
  picture->recording = source.isRecording();
  if (style.image.empty()) return picture;

  // Fresh images each time: the last picture is still on the screen.
  cellpainter::CellImages& images = scratch.images;
  images.palette.release();
  images.visible.release();
  images.palette.create(style.image, CV_8UC3);
  images.visible.create(style.image, CV_8UC3);
  cv::Mat* drawn = cellpainter::renderCellImage(source, style.largeCells, style.paletteEnd, images);
  if (!drawn) return picture;
  // This header shares the pixels by reference count, so releasing both scratch images drops only
  // the scratch's hold on them. The next call then allocates anew and cannot draw over this
  // picture.
  cv::Mat image = *drawn;
  images.palette.release();
  images.visible.release();
  if (stale) dim(image);

  cellpainter::OverlayStyle overlay;
  overlay.colorSetting = style.colorSetting;
  overlay.fontSize = style.fontSize;
  overlay.nuvat = style.nuvat;
  overlay.largeCells = style.largeCells;
  overlay.labels = labels;
  overlay.barColumns = style.barColumns;
  overlay.staleValues = stale;

  cellpainter::drawMasks(image, source);
  cellpainter::drawRoiOverlay(image, source, overlay);
  cellpainter::drawRecordingDots(image, source);
  if (style.lightDot) cellpainter::drawLightDot(image, source);

  cv::Mat bar(style.image.height, style.barWidth, CV_8UC3);
  if (!bar.empty()) {
    // The bar's labels go on the dimmed gradient, as the image's on the image.
    cellpainter::ColourBarImages& gradient = scratch.bar;
    ColorizeImage(gradient.gradient, gradient.coloured, source.look.palette, 0, 256);
    cv::resize(gradient.coloured, bar, bar.size(), 0, 0, cv::INTER_LINEAR);
    if (stale) dim(bar);
    cellpainter::drawColourBarLabels(bar, source, overlay);
  }

  // RGB32, the backing store's own kind of pixel: showing it is a plain copy.
  QImage cell(style.pictureWidth, style.image.height, QImage::Format_RGB32);
  cell.fill(colorref::toQColor(darktheme::kBackground));
  cv::Mat target = matView(cell);
  // Cutting to the narrower width keeps the rectangles inside both images; OpenCV rejects one that
  // reaches outside with an exception.
  const int w = std::min(image.cols, target.cols);
  cv::cvtColor(image(cv::Rect(0, 0, w, image.rows)), target(cv::Rect(0, 0, w, image.rows)),
               cv::COLOR_BGR2BGRA);
  // Two background columns separate image and bar. An image 320 wide in a picture of 351 puts the
  // bar at 322 and leaves room for 29 columns; a picture of 340 would leave 18, and with none left
  // the bar is not copied.
  const int barLeft = image.cols + 2;
  const int columns = std::min({style.barColumns, bar.cols, target.cols - barLeft});
  if (columns > 0)
    cv::cvtColor(bar(cv::Rect(0, 0, columns, bar.rows)),
                 target(cv::Rect(barLeft, 0, columns, bar.rows)), cv::COLOR_BGR2BGRA);
  picture->image = image;
  picture->cell = std::move(cell);
  picture->drawn = true;
  return picture;
}
