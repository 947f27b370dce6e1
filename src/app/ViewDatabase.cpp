// The main view's database link: connecting, and where the rows go.
#include "app/CDlgInfo.h"
#include "app/CYRALumetView.h"
#include "links/DatabaseWorker.h"
#include "platform/SecretBox.h"
#include "platform/UiHandoff.h"

void CYRALumetView::ConnectDatabase() {
  if (!m_pDatabase) m_pDatabase = std::make_unique<DatabaseWorker>(m_dbOptions);
  DatabaseWorker::Login login;
  login.driver = DatabaseWorker::DriverName();
  login.server = m_Db.m_strIP;
  login.port = m_Db.m_strPort;
  login.user = m_Db.m_strID;
  login.storedPassword = m_Db.m_strPW;  // opened on the database thread, for the connect only
  login.keyFile = secret::keyFileIn(m_strProgramFolder);
  // The outcome comes back on the database thread; the worker gives no
  // outcome once it is stopped, which the view does before it goes.
  m_pDatabase->Connect(std::move(login), [this](bool connected) {
    postToUi(this, [this, connected] {
      m_Db.m_bConnected = connected ? 1 : 0;
      if (connected && m_pDlgInfo) m_pDlgInfo->setDatabaseLinked(true);
    });
  });
}
