/*
 * Picks a page's cameras in one pass over the units, filling cells from the front so that the
 * first -1 ends the used ones.
 */
#include "monitor/CellAssignment.h"

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"

namespace gridlayout {

std::array<int, kMaxCells> assignCameras(const ViewRecord& view, int groupFilter, int pageStart,
                                         int cells) {
  std::array<int, kMaxCells> map{};
  map.fill(-1);
  cells = std::min(cells, kMaxCells);
  int next = 0;
  int member = 0;  // position among the cameras of the filtered group
  for (int i = 0; i < ViewRecord::kCameraCount && next < cells; ++i) {
    const CDlgLive* unit = view.m_pLive[i];
    bool eligible = false;
    if (groupFilter == 0) {
      eligible = i >= pageStart;
    } else {
      // A missing unit counts as group 1. With group members 3, 8 and 12, a start of 1 begins the
      // page at 8.
      const int group = unit ? unit->m_nGroup : 1;
      if (group != groupFilter) continue;
      eligible = member++ >= pageStart;
    }
    if (eligible) map[next++] = i;
  }
  return map;
}

}  // namespace gridlayout
