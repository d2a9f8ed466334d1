#pragma once

// Runs one fresh round after the network changed or the machine woke up, by the rule of
// RefreshAfterChange, and logs why. The watches that notice the changes call in here.

#include "monitoring/RefreshAfterChange.h"
#include "platform/NotificationCenter.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace kelvo {

class ServiceChecker;

class RefreshOnChange : public QObject
{
    Q_OBJECT

public:
    explicit RefreshOnChange(std::shared_ptr<ServiceChecker> checker, RefreshAfterChange rule = RefreshAfterChange());

    void networkChanged();
    void resumed();

private:
    void changed(RefreshAfterChange::Cause cause);
    void armFor(Clock::time_point due, Clock::time_point now);
    void check();

    std::shared_ptr<ServiceChecker> m_checker;
    RefreshAfterChange m_rule;
    QTimer m_timer;
    NotificationCenter::Observation m_roundEnded;
};

} // namespace kelvo
