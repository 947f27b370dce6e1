#include "app/SettingsFolderInUse.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "app/QtMessageService.h"
#include "platform/IniFile.h"
#include "platform/ProcessLog.h"

namespace settingsfolderinuse {

QString text(int language, const QString& folder) {
  return language == 0 ? QStringLiteral(
                             "Another copy of the program is already running on the settings "
                             "folder %1. This copy ends.")
                             .arg(folder)
                       : QStringLiteral(
                             "설정 폴더 %1 에서 프로그램이 이미 실행 중입니다. 이 프로그램은 "
                             "종료합니다.")
                             .arg(folder);
}

void tell(const QString& folder) {
  processlog::line("yralumet: another copy is already running on the settings folder " +
                   folder.toUtf8() + "; this copy ends");
  // Offscreen (the tests) and the like have no one to answer a box.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // Only read: a settings file of the running copy is never written here.
  const int language =
      IniFile(folder + QStringLiteral("/YRALumet.ini")).has(u"SET", u"LANG") ? 0 : 1;
  QtMessageService::makeBox(text(language, folder), QCoreApplication::applicationName(),
                            MsgButtons::Ok, MsgIcon::Error)
      ->exec();
}

}  // namespace settingsfolderinuse
