#pragma once

#include "monitoring/ServiceChecker.h"
#include "overlay/StatusSummary.h"
#include "platform/NotificationCenter.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace kelvo {

class ElidedLabel;
class StatusAnnouncer;
class TrafficLight;

// The application window's status panel: one row per lamp (svc, k3s, local) and the time of
// the last update in the top right corner. Follows the announcements of the checker it is bound to.
class AppStatusView : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* timestampPlaceholder = "0000-00-00 00:00:00 Z";

    explicit AppStatusView(QWidget* parent = nullptr);
    ~AppStatusView() override;

    void bindTo(std::shared_ptr<ServiceChecker> serviceChecker);
    void updateUI();

    // Marks in the lamps, for a desktop with high contrast or the user's setting.
    void setLampSymbols(bool shown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();

    TrafficLight* m_lightSvc;
    TrafficLight* m_lightK3s;
    TrafficLight* m_lightLocal;
    ElidedLabel* m_labelSvc;
    ElidedLabel* m_labelK3s;
    ElidedLabel* m_labelLocal;
    QLabel* m_timestampLabel;
    QWidget* m_rows;
    StatusAnnouncer* m_announcer;
    bool m_shownOnce = false;
    std::shared_ptr<ServiceChecker> m_checker;
    UpdateStamp m_stamp;
    NotificationCenter::Observation m_observation;
};

} // namespace kelvo
