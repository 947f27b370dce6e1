/*
 * Queues the job on the context object's thread, with the application object as the default
 * context.
 */
#include "platform/UiHandoff.h"

#include <QCoreApplication>
#include <QMetaObject>

void postToUi(std::function<void()> job) { postToUi(QCoreApplication::instance(), std::move(job)); }

void postToUi(QObject* context, std::function<void()> job) {
  if (!context) return;
  QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
}
