/*
 * Checks the scrolling text at two levels. MarqueeTicker is arithmetic on times the test passes
 * in: two copies of the padded text move left together, and one whose right edge reaches 0 jumps
 * behind the other. MarqueeView drives a ticker from a timer and the media clock, so its tests run
 * the event loop for a while and compare positions before and after, mostly with bounds instead of
 * exact distances.
 */
#include "overlay/MarqueeTicker.h"
#include "overlay/MarqueeView.h"
#include "overlay/OverlayStyle.h"

#include "OverlayTestSupport.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

TEST(MarqueeTickerTest, SetTextPadsWithEightBlanksAndIgnoresTheShownText)
{
    MarqueeTicker ticker(0.0);
    // The padded text is returned when it changed, nullopt when it is already shown; in the second
    // case the copies keep their places.
    EXPECT_EQ(ticker.setText("abc"), std::optional<std::string>("abc        "));
    ticker.placeCopies(110);
    EXPECT_EQ(ticker.x1(), 0);
    EXPECT_EQ(ticker.x2(), 110);
    // Half a second at 40 points per second is 20 points: 0 goes to -20 and 110 to 90.
    ticker.tick(0.5);
    EXPECT_EQ(ticker.setText("abc"), std::nullopt);
    EXPECT_EQ(ticker.x1(), -20);
    EXPECT_EQ(ticker.x2(), 90);
    // Empty text is a change too: the return value is the eight blanks alone, while currentText()
    // stays without padding.
    EXPECT_EQ(ticker.setText(""), std::optional<std::string>(std::string(8, ' ')));
    EXPECT_EQ(ticker.currentText(), "");
}

TEST(MarqueeTickerTest, TicksMoveByElapsedTimeAndLeapfrog)
{
    struct Case
    {
        const char* name;
        double x1, x2, width, dt;
        double wantX1, wantX2;
    };
    // A jump lands at the other copy's x plus the width. In the long pause 100 s move the copies
    // to -4000 and -3900; the first jumps to -3900 + 100 = -3800, then the second, measured from
    // the first's new place, to -3700.
    const Case cases[] = {
        {"plain move at 40 per second", 0, 100, 100, 0.25, -10, 90},
        {"right edge exactly at 0 jumps", 0, 100, 100, 2.5, 100, 0},
        {"second copy jumps behind the first", 100, 0, 100, 2.5, 0, 100},
        {"right edge just right of 0 stays", 0, 100, 100, 2.4, -96, 4},
        // A long pause: both copies end left of the view, each jumps once only.
        {"long pause", 0, 100, 100, 100, -3800, -3700},
    };
    for (const Case& c : cases) {
        MarqueeTicker ticker(10.0);
        ticker.setText("x");
        ticker.placeCopies(c.width);
        // Bring the copies to the case's start by whole-width steps of the clock.
        ticker.restart(0.0);
        // The row with swapped copies is reached by ticking 100 / 40 = 2.5 s, which brings the
        // first copy's right edge to 0 and makes it jump to 100.
        if (c.x1 != 0) {
            ticker.tick(c.width / MarqueeTicker::speedPointsPerSec);
            ASSERT_EQ(ticker.x1(), c.x1) << c.name;
            ASSERT_EQ(ticker.x2(), c.x2) << c.name;
        }
        const double start = ticker.lastTick();
        ticker.tick(start + c.dt);
        EXPECT_DOUBLE_EQ(ticker.x1(), c.wantX1) << c.name;
        EXPECT_DOUBLE_EQ(ticker.x2(), c.wantX2) << c.name;
    }
}

TEST(MarqueeTickerTest, CopiesComeBackAfterALongPause)
{
    MarqueeTicker ticker(0.0);
    ticker.setText("x");
    ticker.placeCopies(100);
    ticker.tick(100.0);
    double now = 100.0;
    int ticks = 0;
    // The copies start at -3800 and -3700 and gain nearly 200 per tick by leapfrogging, so about
    // 19 ticks bring both back; the limit of 100 ends a loop that makes no progress.
    while (ticker.x1() + 100 <= 0 || ticker.x2() + 100 <= 0) {
        ASSERT_LT(++ticks, 100);
        now += 1.0 / 60;
        ticker.tick(now);
    }
    EXPECT_DOUBLE_EQ(std::abs(ticker.x1() - ticker.x2()), 100);
}

TEST(MarqueeTickerTest, LayoutGivesWidthOnlyToCopiesWithout)
{
    MarqueeTicker ticker(0.0);
    // With no width yet, a copy takes the layout's 50; once placed at 80, a later layout of 120
    // changes neither width nor position.
    ticker.layout(50);
    EXPECT_EQ(ticker.width1(), 50);
    ticker.setText("x");
    ticker.placeCopies(80);
    ticker.tick(0.5);
    ticker.layout(120);
    EXPECT_EQ(ticker.width1(), 80);
    EXPECT_EQ(ticker.x1(), -20);
    EXPECT_EQ(ticker.x2(), 60);
}

TEST(MarqueeViewTest, NewTextStartsCopiesAtZeroAndAtItsWidth)
{
    MarqueeView marquee;
    marquee.resize(300, 15);
    marquee.show();
    marquee.setText("svc:443 \u2713");
    // Measured with the eight blanks included, since the second copy starts where the padded first
    // one ends.
    const double width = QFontMetricsF(overlayStyle::smallMonospacedFont())
                             .horizontalAdvance(QString::fromUtf8("svc:443 \u2713        "));
    EXPECT_EQ(marquee.ticker().x1(), 0);
    EXPECT_DOUBLE_EQ(marquee.ticker().x2(), width);
    EXPECT_DOUBLE_EQ(marquee.labelY(), (15 - marquee.lineHeight()) * 0.5);

    test::processEventsFor(60);
    const double x1 = marquee.ticker().x1();
    EXPECT_LT(x1, 0);
    marquee.setText("svc:443 \u2713");
    EXPECT_EQ(marquee.ticker().x1(), x1);

    // A layout pass re-centres vertically only.
    marquee.stop();
    // Read after stop(), so no tick can fall between the two readings.
    const double before = marquee.ticker().x1();
    marquee.resize(300, 25);
    EXPECT_EQ(marquee.ticker().x1(), before);
    EXPECT_DOUBLE_EQ(marquee.labelY(), (25 - marquee.lineHeight()) * 0.5);
}

// Still: the timer stops, the copies stay put, the view shows the start of the text cut with
// "…", and it scrolls on again once motion is back.
TEST(MarqueeViewTest, StillMarqueeShowsTheStartAndStopsItsTimer)
{
    MarqueeView marquee;
    marquee.resize(120, 15);
    marquee.show();
    marquee.setText("svc.home.arpa:443 \u2713  \u2022  k3s: quokka.home.arpa \u2713, pi.home.arpa \u2717");
    test::processEventsFor(60);
    marquee.setStill(true);
    EXPECT_FALSE(marquee.isRunning());
    EXPECT_TRUE(marquee.renderStrip(1.0).isNull()) << "no scrolling picture for a compositor to copy";
    const double x1 = marquee.ticker().x1();
    test::processEventsFor(100);
    EXPECT_EQ(marquee.ticker().x1(), x1);
    marquee.advance(); // a compositor's frame: still nothing moves
    EXPECT_EQ(marquee.ticker().x1(), x1);
    // start() has no effect while the view is still; setStill(false) below is what sets it going.
    marquee.start();
    EXPECT_FALSE(marquee.isRunning());

    // What it shows is the text's start, elided.
    QImage shown(marquee.size(), QImage::Format_ARGB32_Premultiplied);
    marquee.render(&shown);
    QImage expected(marquee.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(expected.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(overlayStyle::smallMonospacedFont());
        painter.setPen(overlayStyle::secondaryTextColor(marquee.palette()));
        const QString text = QFontMetricsF(overlayStyle::smallMonospacedFont())
                                 .elidedText(QString::fromStdString(marquee.ticker().currentText()), Qt::ElideRight, 120);
        EXPECT_TRUE(text.startsWith("svc.home") && text.endsWith(QChar(0x2026))) << text.toStdString();
        painter.drawText(QRectF(0, marquee.labelY(), 120, marquee.lineHeight()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    EXPECT_EQ(shown, expected);

    marquee.setStill(false);
    EXPECT_TRUE(marquee.isRunning());
    test::processEventsFor(100);
    EXPECT_LT(marquee.ticker().x1(), x1);
}

TEST(MarqueeViewTest, HiddenCopiesMoveOnASlowTickAndCatchUpWhenShown)
{
    MarqueeView marquee;
    marquee.resize(300, 15);
    marquee.setText("abc");
    marquee.show();
    EXPECT_EQ(marquee.tickInterval(), 17);
    marquee.hide();
    EXPECT_TRUE(marquee.isRunning());
    EXPECT_EQ(marquee.tickInterval(), 1000);
    const double before = marquee.ticker().x1();
    const double hiddenAt = MarqueeView::mediaTime();
    // Shorter than the 1000 ms slow tick, so the distance checked below has to come from show()
    // itself.
    test::processEventsFor(100);
    marquee.show();
    EXPECT_EQ(marquee.tickInterval(), 17);
    // Shown again, the copies stand where steady ticking would have put them.
    const double moved = before - marquee.ticker().x1();
    // The 0.05 s allowance is worth 2 points: 100 ms hidden must show a move of at least about
    // (0.1 - 0.05) * 40 = 2.
    EXPECT_GE(moved, (MarqueeView::mediaTime() - hiddenAt - 0.05) * MarqueeTicker::speedPointsPerSec);
}

TEST(MarqueeViewTest, TimerFollowsTheWindowAndClicksPassThrough)
{
    QWidget window;
    auto* marquee = new MarqueeView;
    EXPECT_TRUE(marquee->isRunning());
    marquee->setParent(&window);
    EXPECT_TRUE(marquee->isRunning());
    marquee->setText("abc");
    test::processEventsFor(40);

    // Taken out of its window the marquee stops, though a new one without a parent runs from the
    // start.
    marquee->setParent(nullptr);
    EXPECT_FALSE(marquee->isRunning());
    const double x1 = marquee->ticker().x1();
    test::processEventsFor(40);
    EXPECT_EQ(marquee->ticker().x1(), x1);

    // Back under the window, which also deletes the marquee at the end of the test.
    marquee->setParent(&window);
    EXPECT_TRUE(marquee->isRunning());
    // Restarted without a jump: the next tick moves by the time since it was put back.
    EXPECT_GE(marquee->ticker().lastTick(), MarqueeView::mediaTime() - 0.5);
    EXPECT_EQ(marquee->hitTest(QPoint(1, 1)), nullptr);
    marquee->stop();
    EXPECT_FALSE(marquee->isRunning());
}

} // namespace
} // namespace kelvo
