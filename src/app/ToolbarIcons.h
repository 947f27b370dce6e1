#pragma once

#include <QIcon>

#include "monitor/ToolCommand.h"

// The toolbar pictures, drawn at run time so that they stay sharp at any size.
// Each command has its own picture; the layout commands show their grid.
QIcon toolbarIcon(ToolCommand command);
QImage toolbarImage(ToolCommand command, int sizePx);
