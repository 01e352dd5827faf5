/*
 * Runs tasks later in the event loop of the thread that owns the context, and checks whether the
 * caller is on that thread.
 */
#include "room/QtMessageDispatcher.h"

#include <QThread>

namespace zandrel {

bool CQtMessageDispatcher::IsUiThread() const { return m_context && QThread::currentThread() == m_context->thread(); }

void CQtMessageDispatcher::Queue(std::function<void()> task)
{
    // Once the context object is destroyed, the QPointer is null and the task never runs.
    if (m_context)
        QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

}  // namespace zandrel
