#pragma once

#include <QObject>
#include <functional>

// Asks the user-interface thread to run a small job (a send, a redraw request).
// Never blocks the caller; safe from any thread. With a context object, the job
// is dropped when the context is destroyed before it runs.
// Needs a running QCoreApplication; without one the job is dropped.
void postToUi(std::function<void()> job);
void postToUi(QObject* context, std::function<void()> job);
