#pragma once

#include <QPointer>
#include <QString>
#include <deque>
#include <vector>

// The message boxes the system shows (failures and questions with fixed texts)
// go through one service. The application installs one that shows a modal box;
// tests install a recorder that keeps the texts and answers at once.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
// Numbered like the answers of the old message boxes.
enum class MsgAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// What the operator is told of a fault the program found by itself, not in
// answer to something the operator did (recordings not written, the event
// list not saved), or of that fault's end. A notice asks nothing and holds
// nothing up; a later notice of the same topic takes its place.
struct Notice {
  QString topic;      // the notices of one topic replace each other
  QString text;       // the system's fixed text, in the view's language
  bool fault = true;  // false: the topic's fault is over
  int language = 1;   // the view's flag: 0 English, anything else Korean
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon) = 0;
  // Returns at once; the notice stays in sight until the operator closes it.
  virtual void notify(const Notice& notice) = 0;
};

// The installed service (the application's, a test's, or a quiet default that
// answers Ok/Yes and logs the text as a Qt warning). Not owned.
void setMessageService(MessageService* service);
MessageService& messageService();

MsgAnswer messageBox(const QString& text, const QString& caption = QString(),
                     MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);
// Through the installed service; user-interface thread only.
void notify(const Notice& notice);

// While one lives, the boxes its code shows belong to `window`: a window that
// the service would not choose by itself (an alarm popup whose button asked)
// gets its answer over itself. Scopes nest; user-interface thread only.
class MessageOwnerScope {
 public:
  explicit MessageOwnerScope(QObject* window);
  ~MessageOwnerScope();
  MessageOwnerScope(const MessageOwnerScope&) = delete;
  MessageOwnerScope& operator=(const MessageOwnerScope&) = delete;
  // The window of the innermost scope; null outside every scope or once that
  // window is gone.
  static QObject* current();

  // Taken by a service for the one box it shows: the box belongs to the
  // scope's window, and while it waits for its answer (the event loop runs
  // on) no scope is current, so that a box some other code raises meanwhile
  // (a refused password, a notice) does not go over the window that asked.
  class Claim {
   public:
    Claim();
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    QObject* window() const { return window_.data(); }

   private:
    QPointer<QObject> window_;
    MessageOwnerScope* suspended_;
  };

 private:
  QPointer<QObject> window_;
  MessageOwnerScope* outer_;
};

// Keeps every message shown and every notice, and answers from a queue of
// chosen answers (Ok or Yes once the queue is empty). Installs itself for its
// lifetime.
class RecordingMessageService : public MessageService {
 public:
  struct Shown {
    QString text;
    QString caption;
    MsgButtons buttons;
  };
  RecordingMessageService();
  ~RecordingMessageService() override;
  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  void notify(const Notice& notice) override;

  std::vector<Shown> shown;
  std::deque<MsgAnswer> answers;
  std::vector<Notice> notices;

 private:
  MessageService* previous_;
};
