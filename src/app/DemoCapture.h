#pragma once

class CYRALumetView;
class QWidget;

// Demo aid: when YRALUMET_DEMO_SECONDS is set, the application quits after that
// many seconds, first saving a picture of the whole screen (every window, as
// the display shows it) to YRALUMET_DEMO_SCREENSHOT when that is set; where
// the screen cannot be read, a picture of `window`. Does nothing otherwise.
void armDemoCapture(QWidget* window);

// Demo aid: with YRALUMET_DEMO_SECONDS and YRALUMET_DEMO_SETUP_SCREENSHOT set,
// a third of the way through the run a set-up window opens, as a double-click
// would, on the first connected camera with a visible camera, in the fused
// mode; shortly before the end its picture is saved there and it closes.
void armDemoSetupCapture(CYRALumetView* view);
