#pragma once

#include <vector>

#include "camera/CvvImage.h"

// Layout codes of the camera grids and the cell rectangles they give.
//
// Codes: 1 one cell, 2 to 7 an n x n grid with n = code, 10 six cells in two
// rows of three. Rectangles are left, top, right, bottom in the grid's client
// coordinates, right and bottom exclusive as window rectangles are.
namespace gridlayout {

inline constexpr int kMaxCells = 50;

// The code itself when it is one of 1 to 7 or 10, else 1: a stored layout
// value nothing validated must not leave the grid without cells.
int normalizeCode(int code);
int cellsPerPage(int code);  // of the normalised code
int rows(int code);
int columns(int code);
// Fusion of the visible edges is drawn only for 1, 4, 9 and 16 cells.
bool isLargeCellLayout(int code);

struct CellRects {
  RectLTRB picture;
  RectLTRB title;
  RectLTRB indicator;
};

// Title band height and row gap for a FONTSIZE value (0, 1, anything else).
int titleBand(int fontSize);
int rowGap(int fontSize);
// Title font size in points for a FONTSIZE value.
double titlePoints(int fontSize);

// The rectangles of every cell of the (normalised) layout inside the client
// rectangle, cell 0 first, row by row.
std::vector<CellRects> cellRects(int code, int fontSize, RectLTRB client);

}  // namespace gridlayout
