#pragma once

#include <QColor>

// The automatic colour of channel `index`: the first 200 channels (one per
// camera) each get their own, bright enough to stand out on the dark plot
// background; later indices repeat them.
QColor plotChannelColor(int index);
