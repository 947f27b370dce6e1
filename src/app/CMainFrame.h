#pragma once

#include <QMainWindow>

// The main window: toolbar, status bar, no menu; its caption is the document
// title, " - " and the frame title.
class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  static QString documentTitle() { return QStringLiteral("Ver.1.9.9.1_PW.o3"); }
  static QString frameTitle() { return QStringLiteral("YRALumet"); }
};
