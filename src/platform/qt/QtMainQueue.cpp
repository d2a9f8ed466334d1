/*
 * Connects the shared queue to Qt's event loop through a replaceable backend.
 */
#include "platform/qt/QtMainQueue.h"

#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kelvo {

QtMainQueue::QtMainQueue()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Queued even from the application's own thread, so posting never runs the work itself.
    MainQueue::shared().setBackend(
        [app](Work work) { QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection); });
}

QtMainQueue::~QtMainQueue()
{
    MainQueue::shared().setBackend([](Work) {});
}

} // namespace kelvo
