/*
 * Sends message boxes and notices to the service in g_service, or to g_quiet while that is null. A
 * recorder saves the current service and puts it back when it ends; owner scopes link to each
 * other through outer_, with g_ownerScope at the innermost. Both restore a saved pointer, so they
 * must be destroyed in the reverse order of their making. None of this state is locked.
 */
#include "platform/MessageService.h"

#include <QDebug>

namespace {

MsgAnswer defaultAnswer(MsgButtons buttons) {
  return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                              : MsgAnswer::Ok;
}

class QuietService : public MessageService {
 public:
  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon) override {
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(caption, text);
    return defaultAnswer(buttons);
  }
  void notify(const Notice& notice) override {
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(notice.topic, notice.text);
  }
};

QuietService g_quiet;
MessageService* g_service = nullptr;
MessageOwnerScope* g_ownerScope = nullptr;

}  // namespace

void setMessageService(MessageService* service) { g_service = service; }

MessageService& messageService() { return g_service ? *g_service : g_quiet; }

MsgAnswer messageBox(const QString& text, const QString& caption, MsgButtons buttons,
                     MsgIcon icon) {
  return messageService().show(text, caption, buttons, icon);
}

void notify(const Notice& notice) { messageService().notify(notice); }

RecordingMessageService::RecordingMessageService() : previous_(g_service) {
  setMessageService(this);
}

RecordingMessageService::~RecordingMessageService() { setMessageService(previous_); }

MsgAnswer RecordingMessageService::show(const QString& text, const QString& caption,
                                        MsgButtons buttons, MsgIcon) {
  shown.push_back({text, caption, buttons});
  if (answers.empty()) return defaultAnswer(buttons);
  const MsgAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void RecordingMessageService::notify(const Notice& notice) { notices.push_back(notice); }

MessageOwnerScope::MessageOwnerScope(QObject* window) : window_(window), outer_(g_ownerScope) {
  g_ownerScope = this;
}

MessageOwnerScope::~MessageOwnerScope() { g_ownerScope = outer_; }

QObject* MessageOwnerScope::current() {
  // A destroyed window gives null here, not the window of the scope outside it: the chain is not
  // searched further.
  return g_ownerScope ? g_ownerScope->window_.data() : nullptr;
}

// current() has to be read before the body clears g_ownerScope. A scope opened under the claim
// therefore has no outer scope, and must end before the claim puts suspended_ back.
MessageOwnerScope::Claim::Claim() : window_(current()), suspended_(g_ownerScope) {
  g_ownerScope = nullptr;
}

MessageOwnerScope::Claim::~Claim() { g_ownerScope = suspended_; }
