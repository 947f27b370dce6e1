#pragma once

#include "platform/MessageService.h"

// Shows each message as a box modal over the window it belongs to (see
// MessageOwnerScope), on the user-interface thread; the event loop runs on
// while it waits for the answer.
class QtMessageService : public MessageService {
 public:
  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
};
