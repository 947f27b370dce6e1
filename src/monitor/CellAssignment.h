#pragma once

#include <array>

#include "monitor/GridLayout.h"

class ViewRecord;

namespace gridlayout {

// The camera shown in each cell of a page (-1 for none): the cameras in
// index order, those of group `groupFilter` only unless it is 0, skipping
// `pageStart` of them (a negative start skips none), `cells` at most.
std::array<int, kMaxCells> assignCameras(const ViewRecord& view, int groupFilter, int pageStart,
                                         int cells);

}  // namespace gridlayout
