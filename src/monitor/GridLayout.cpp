/*
 * Turns a layout code and a font size value into the picture, title and indicator rectangles of
 * each cell. Each function that takes a code normalises it, so a raw stored value can be passed to
 * any of them.
 */
#include "monitor/GridLayout.h"

namespace gridlayout {

int normalizeCode(int code) { return (code >= 1 && code <= 7) || code == 10 ? code : 1; }

int rows(int code) {
  code = normalizeCode(code);
  return code == 10 ? 2 : code;
}

int columns(int code) {
  code = normalizeCode(code);
  return code == 10 ? 3 : code;
}

int cellsPerPage(int code) { return rows(code) * columns(code); }

bool isLargeCellLayout(int code) { return normalizeCode(code) < 5; }

int titleBand(int fontSize) { return fontSize == 0 ? 25 : fontSize == 1 ? 40 : 60; }

// Each gap is 5 less than the title band of the same size, which keeps the last row inside the
// client area. With height 600, two rows and font size 0, h is (600 - 40) / 2 = 280, the tops are
// 25 and 325, and the last picture ends at 600.
int rowGap(int fontSize) { return fontSize == 0 ? 20 : fontSize == 1 ? 35 : 55; }

double titlePoints(int fontSize) { return fontSize == 0 ? 9.0 : fontSize == 1 ? 15.0 : 30.0; }

std::vector<CellRects> cellRects(int code, int fontSize, RectLTRB client) {
  code = normalizeCode(code);
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  const int tH = titleBand(fontSize);
  std::vector<CellRects> cells;
  if (code == 1) {
    cells.push_back({{L + 5, T + tH, R - 5, B - 5},
                     {L + 5, T + 5, R - 35, T + tH - 2},
                     {R - 32, T + 5, R - 5, T + tH - 2}});
    return cells;
  }
  const int nRows = rows(code), nColumns = columns(code);
  const int G = rowGap(fontSize);
  // For a width of 1000 and two columns, cw is (1000 - 10) / 2 = 495, so the pictures span 5 to
  // 495 and 505 to 995.
  const int cw = static_cast<int>(static_cast<double>(R - (L + 5 * nColumns)) / nColumns);
  const int h = static_cast<int>(static_cast<double>(B - (T + nRows * G)) / nRows);
  for (int k = 0; k < nRows * nColumns; ++k) {
    const int r = k / nColumns, c = k % nColumns;
    const int x = L + 5 + c * (cw + 5);
    const int top = T + tH + r * (h + G);
    cells.push_back({{x, top, x + cw - 5, top + h - 5},
                     {x, top - tH + 5, x + cw - 35, top - 2},
                     {x + cw - 32, top - tH + 5, x + cw - 5, top - 2}});
  }
  return cells;
}

}  // namespace gridlayout
