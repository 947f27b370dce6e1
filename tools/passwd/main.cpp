// Puts a login password in place: reads it from standard input (without echo
// on a terminal) and writes its salted hash to SET/PW (level 1) or SET/PW2
// (level 2) of the main settings file in the program folder. The program
// itself has no built-in password, so an installation sets its first ones
// with this tool.
//   yralumet-passwd [--level 1|2]
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "platform/IniFile.h"
#include "platform/PasswordHash.h"
#include "platform/ProgramFolder.h"

namespace {

QString readSecret() {
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::fputs("password: ", stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  QTextStream in(stdin);
  const QString line = in.readLine();
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past a file-size limit fails and is reported
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  int level = 1;
  if (args.size() == 2 && args[0] == QStringLiteral("--level") &&
      (args[1] == QStringLiteral("1") || args[1] == QStringLiteral("2"))) {
    level = args[1].toInt();
  } else if (!args.isEmpty()) {
    std::fputs("usage: yralumet-passwd [--level 1|2]\n", stderr);
    return 2;
  }

  const QString typed = readSecret();
  if (typed.isEmpty()) {
    std::fputs("yralumet-passwd: empty password, nothing written\n", stderr);
    return 1;
  }
  const QString stored = password::hash(typed);
  if (stored.isEmpty()) {
    std::fputs("yralumet-passwd: hashing failed\n", stderr);
    return 1;
  }
  const QString path = programfolder::file(QStringLiteral("YRALumet.ini"));
  const QString key = level == 1 ? QStringLiteral("PW") : QStringLiteral("PW2");
  if (!writeProfileString(path, u"SET", key, stored)) {
    std::fprintf(stderr, "yralumet-passwd: cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::fprintf(stderr, "level-%d password stored in %s\n", level, qPrintable(path));
  return 0;
}
