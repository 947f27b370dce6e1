#pragma once

#include <QString>

// The plain report template: one worksheet whose labels frame the cells the
// report fills (name in B3, date in G3, pictures at A7, E7 and A30, one row per
// ROI slot from row 19), with columns and rows sized so that no picture covers
// a table: the chart stands in the wide column A beside the ROI rows. Printed
// landscape, one page wide. Sites keep their own styled template in its place.
namespace reporttemplate {

// Writes the template as an .xlsx file, replacing the file whole.
bool write(const QString& path);

}  // namespace reporttemplate
