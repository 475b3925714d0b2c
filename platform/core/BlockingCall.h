#pragma once

#include <functional>

class QObject;

// Runs `work` on a helper thread while the calling (GUI) thread waits in a local event loop, so the window
// keeps painting during a blocking transfer. An exception thrown by `work` is raised again in the caller.
void runWhileResponsive(const std::function<void()>& work);

// Calls `f` on the thread of `context` (queued), from any thread; used for progress reports.
void postTo(QObject* context, std::function<void()> f);
