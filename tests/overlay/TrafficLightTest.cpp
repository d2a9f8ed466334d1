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

// Symbol mode: the states differ in shape, not only in colour. Seen in grey alone (as with
// red-green colour blindness), green, yellow and red lamps are three different pictures, each
// with a dark mark at its centre and an outline in the text colour.
TEST(TrafficLightTest, SymbolModeTellsTheStatesApartWithoutColour)
{
    auto grey = [](TrafficLight::State state, bool symbol) {
        TrafficLight lamp;
        lamp.setShowsSymbol(symbol);
        lamp.setState(state);
        lamp.resize(28, 28); // twice the size, as at scale 2
        return render(lamp).convertToFormat(QImage::Format_Grayscale8);
    };
    using S = TrafficLight::State;
    const QImage green = grey(S::green, true);
    const QImage yellow = grey(S::yellow, true);
    const QImage red = grey(S::red, true);
    EXPECT_NE(green, yellow);
    EXPECT_NE(green, red);
    EXPECT_NE(yellow, red);
    for (const QImage* image : {&green, &yellow, &red}) {
        int dark = 0;
        for (int y = 8; y < 20; ++y)
            for (int x = 8; x < 20; ++x)
                dark += qGray(image->pixel(x, y)) < 60;
        EXPECT_GT(dark, 4);
    }
    // Without symbols the centre is plain tint.
    EXPECT_GT(qGray(grey(S::red, false).pixel(14, 14)), 60);
    TrafficLight lamp;
    lamp.setShowsSymbol(true);
    lamp.resize(28, 28);
    const QColor outline = render(lamp).pixelColor(14, 1);
    EXPECT_LT(outline.lightness(), 100) << "a dark outline on a light palette";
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
