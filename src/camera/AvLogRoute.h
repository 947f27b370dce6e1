#pragma once

// The video library logs from inside the recorders, on the units' workers;
// its default writes to standard error there and then. route() hands its
// lines to the program's log instead (see ProcessLog), at the level the
// library itself would print. Once, before the first recording.
namespace avlogroute {

void route();

}  // namespace avlogroute
