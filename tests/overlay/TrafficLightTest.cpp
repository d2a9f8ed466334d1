#include "overlay/TrafficLight.h"

#include "OverlayTestSupport.h"

#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QImage render(TrafficLight& lamp)
{
    QImage image(lamp.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    lamp.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(TrafficLightTest, StartsRedAndRepaintsOnEveryWriteAtFixedSize)
{
    TrafficLight lamp;
    EXPECT_EQ(lamp.state(), TrafficLight::State::red);
    lamp.resize(lamp.sizeHint());
    lamp.show();
    PaintCounter counter;
    lamp.installEventFilter(&counter);
    test::processEventsUntil([&] { return counter.paints > 0; });

    for (auto state : {TrafficLight::State::red, TrafficLight::State::green, TrafficLight::State::green,
                       TrafficLight::State::yellow}) {
        counter.paints = 0;
        lamp.setState(state);
        EXPECT_TRUE(test::processEventsUntil([&] { return counter.paints > 0; }, 2000)) << int(state);
        EXPECT_EQ(lamp.state(), state);
        EXPECT_EQ(lamp.sizeHint(), QSize(14, 14));
        EXPECT_EQ(lamp.minimumSizeHint(), QSize(14, 14));
    }
}

TEST(TrafficLightTest, PaintsTheInscribedEllipseInTheStateTint)
{
    for (auto state : {TrafficLight::State::green, TrafficLight::State::yellow, TrafficLight::State::red}) {
        TrafficLight lamp;
        lamp.setState(state);
        lamp.resize(14, 14);
        const QImage image = render(lamp);
        const bool dark = lamp.palette().color(QPalette::Window).lightnessF() < 0.5;
        EXPECT_EQ(image.pixelColor(7, 7), TrafficLight::tint(state, dark)) << int(state);
        // Outside the ellipse the lamp paints nothing.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(13, 13).alpha(), 0);
        // The faint rim darkens the edge of the disc.
        const QColor rim = image.pixelColor(1, 7);
        EXPECT_GT(rim.alpha(), 0);
        EXPECT_LT(rim.lightness(), TrafficLight::tint(state, dark).lightness());
    }
}

TEST(TrafficLightTest, AWideFrameGivesAnEllipseNotACircle)
{
    TrafficLight lamp;
    lamp.resize(40, 14);
    const QImage image = render(lamp);
    const QColor red = TrafficLight::tint(TrafficLight::State::red, false);
    EXPECT_EQ(image.pixelColor(5, 7).rgb(), red.rgb());
    EXPECT_EQ(image.pixelColor(34, 7).rgb(), red.rgb());
    EXPECT_EQ(image.pixelColor(3, 2).alpha(), 0);
}

} // namespace
} // namespace kelvo
