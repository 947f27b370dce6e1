#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <opencv2/core/mat.hpp>

// Labels (Korean or Latin) written into OpenCV images.
//
// The text is rendered without anti-aliasing into an off-screen bitmap on an
// opaque background, and only the pixels of exactly the text colour are
// copied, so a label never smears the picture under it. Fonts need a
// QGuiApplication: without one nothing is rendered (and nothing drawn). With
// one, these functions may run on any thread; each call makes its own font,
// painter and bitmap.

// The label font: DejaVu Sans for digits and Latin letters, NanumGothic for
// Hangul (else what the system offers), weight 800, sized so that a line is
// cellHeight pixels high.
QFont TextFont(int cellHeight);

// The text on the background 0xEFFEFF (red FF, green FE, blue EF) in the
// colour (component 0 blue, 1 green, 2 red), as large as the text measures
// with TextFont(fontHeight). A null image for an empty text, a text that
// measures nothing, or no QGuiApplication.
QImage RenderTextBitmap(const QString& text, const cv::Scalar& colour, int fontHeight);

// The bitmap's pixels as an image of its own, top row first: 4 channels
// (B, G, R, X) for 32-bit bitmaps, 1 channel for grey and one-bit ones.
// Empty for a null bitmap.
cv::Mat BitmapToImage(const QImage& bitmap);

// Writes text with its top-left corner at (x, y) into dst; negative positions
// count as 0 and the text is cut at dst's right and bottom edges. A source of
// several channels is first copied into dst unless they are the same image
// (callers normally pass one image as both).
void DrawTextToImage(const cv::Mat& src, cv::Mat& dst, const QString& text, int fontHeight, int x,
                     int y, const cv::Scalar& colour);
