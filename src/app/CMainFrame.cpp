#include "app/CMainFrame.h"

#include <QStatusBar>
#include <QToolBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(documentTitle() + QStringLiteral(" - ") + frameTitle());
  auto* toolbar = new QToolBar(this);
  toolbar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, toolbar);
  statusBar()->showMessage(QStringLiteral("준비"));
  setStyleSheet(QStringLiteral("QMainWindow { background: #404040; color: #C8C8C8; }"));
  resize(1280, 800);
}
