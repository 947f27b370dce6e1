#pragma once

class QWidget;

// Demo aid: when YRALUMET_DEMO_SECONDS is set, the application quits after that
// many seconds, first saving a picture of `window` to YRALUMET_DEMO_SCREENSHOT
// when that is set. Does nothing otherwise.
void armDemoCapture(QWidget* window);
