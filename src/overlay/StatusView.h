#pragma once

// The overlay's row: three lamps, the time of the last update, the scrolling summary and a
// button that asks for the application window. Only the button takes clicks.

#include "monitoring/ServiceChecker.h"
#include "overlay/StatusSummary.h"
#include "overlay/StripState.h"
#include "platform/DateFormat.h"
#include "platform/NotificationCenter.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace kelvo {

class MarqueeView;
class StatusAnnouncer;
class TrafficLight;

class StatusView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusView(QWidget* parent = nullptr);
    ~StatusView() override;

    // Keeps the checker, follows its announcements and updates at once.
    void bindTo(std::shared_ptr<ServiceChecker> serviceChecker);
    std::string aggregateStatusSummary() const;

    // The button under the point, or nothing: clicks anywhere else fall through.
    QWidget* hitTest(const QPoint& point) const;
    // The views that take the pointer where the strip sees it only over them: the three lamps
    // and the button.
    std::vector<QWidget*> pointerViews() const;
    // A view's rectangle in the top-level widget that holds the strip.
    QRect canvasRect(const QWidget* view) const;

    TrafficLight* light1() const { return m_light1; }
    TrafficLight* light2() const { return m_light2; }
    TrafficLight* light3() const { return m_light3; }
    QLabel* timestampLabel() const { return m_timestampLabel; }
    MarqueeView* marquee() const { return m_marquee; }
    QAbstractButton* maximizeButton() const;
    // What the strip shows since its last update.
    const StripState& content() const { return m_content; }

    // Measures the row and lays out the marquee's text, once: until the strip is first placed
    // or shown nothing is measured, so that a strip never shown loads none of its fonts.
    void prepareToShow();
    // Where the screen is narrower than the row, the marquee gives up width (down to a few
    // characters) so that the row, and its button at the end, fit into that width.
    void fitWithin(int width);

    // Marks in the lamps, for a desktop with high contrast or the user's setting.
    void setLampSymbols(bool shown);
    // A marquee that stands still, for a desktop that asks for no animations.
    void setStillMarquee(bool still);

signals:
    // A right click on the button.
    void contextMenuRequested();

protected:
    bool event(QEvent* event) override;

private slots:
    void updateLights();
    void didTapMaximize();

private:
    TrafficLight* m_light1;
    TrafficLight* m_light2;
    TrafficLight* m_light3;
    QLabel* m_timestampLabel;
    MarqueeView* m_marquee;
    QToolButton* m_maximizeButton;
    StatusAnnouncer* m_announcer;
    bool m_shownOnce = false;
    int m_marqueeWidth = 0;
    std::shared_ptr<ServiceChecker> m_checker;
    StripTexts m_texts;
    StripState m_content;
    NotificationCenter::Observation m_statusObservation;
};

} // namespace kelvo
