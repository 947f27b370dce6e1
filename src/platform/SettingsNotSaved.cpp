/*
 * Picks the failed-save text by the language flag and passes it to messageBox with a warning icon
 * and an OK button.
 */
#include "platform/SettingsNotSaved.h"

#include "platform/MessageService.h"

QString settingsNotSavedText(int language) {
  return language == 0
             ? QStringLiteral("The settings were not saved. Please check the settings file.")
             : QStringLiteral("설정이 저장되지 않았습니다. 설정 파일을 확인해 주세요.");
}

void tellSettingsNotSaved(int language) {
  messageBox(settingsNotSavedText(language), QString(), MsgButtons::Ok, MsgIcon::Warning);
}
