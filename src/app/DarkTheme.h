#pragma once

class QApplication;

// The windows' shared dark theme: background 0x404040, text 0xC8C8C8.
void applyDarkTheme(QApplication& app);
