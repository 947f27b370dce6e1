#pragma once

#include "platform/MessageService.h"

// Shows each message as a modal box on the user-interface thread.
class QtMessageService : public MessageService {
 public:
  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
};
