#pragma once

#include <QString>

// What every window says when a settings file could not be written (see
// updateIniFile): the values are not in the file and were not put in effect.
// `language` is the view's language flag: 0 English, anything else Korean.
QString settingsNotSavedText(int language);
// Shows that text in a message box (MessageService).
void tellSettingsNotSaved(int language);
