/*
 * Checks the splash from its counter text to its window: layout, picture at the screen's density,
 * closing by click, by deadline or by dismissSplash(), the notice that replaces a missing picture,
 * and destruction while shown. The deadline and the counter's ticks need the event loop, so they
 * take effect only inside QTest's waits. Displayed durations are shortened where a test has to
 * pass the deadline.
 */
#include "windows/SplashTipWindowController.h"

#include "platform/Paths.h"
#include "windows/FramePlayer.h"
#include "windows/SplashCounter.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

TEST(SplashCounter, CountsUpInTruncatedTenths)
{
    // A start far from zero shows that only the difference counts. Tenths are cut, not rounded, so
    // 99,999,999 ns still reads 0.0 and 1250 ms reads 1.2; a time before the start reads 0.0.
    const std::chrono::steady_clock::time_point start{123456789s};
    const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
        {0ns, "0.0"}, {50ms, "0.0"},   {99'999'999ns, "0.0"}, {100ms, "0.1"}, {300ms, "0.3"},     {1250ms, "1.2"},
        {2s, "2.0"},  {3990ms, "3.9"}, {4970ms, "4.9"},       {5s, "5.0"},    {61'999ms, "61.9"}, {-1s, "0.0"},
    };
    for (const auto& [elapsed, text] : cases)
        EXPECT_EQ(splashCounterText(start, start + elapsed), text) << elapsed.count() << " ns";
}

// Counts how often the splash goes off the screen.
class HideCounter : public QObject
{
public:
    int hides = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a hide event and 0 for others. Returning false lets the window
        // handle the event as usual.
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

TEST(SplashTipWindowController, ShowsCentredWithPictureTipAndCounter)
{
    SplashTipWindowController splash;
    QWidget* window = splash.window();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->findChild<QLabel*>("splashCounter")->text(), "0.0");

    splash.show();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(520, 360));
    EXPECT_EQ(window->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    auto* image = window->findChild<QLabel*>("splashImage");
    auto* movie = splash.findChild<FramePlayer*>();
    // Searched from the controller, since the player hangs below it and not necessarily below the
    // window.
    ASSERT_NE(movie, nullptr) << "kelvo-type.gif next to the test binary";
    EXPECT_TRUE(movie->isRunning());
    EXPECT_GT(movie->frameCount(), 1);
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(image->geometry(), QRect(20, 20, 480, 260));
    // The notice and the picture exclude each other: with a playable file the notice label is not
    // even created.
    EXPECT_EQ(window->findChild<QLabel*>("splashNotice"), nullptr);
    auto* tip = window->findChild<QLabel*>("splashTip");
    EXPECT_EQ(tip->text(), "Tip: Press Ctrl+Alt+Shift+P to change modes");
    // The top margin of 20, the picture's 260 and a gap of 12 put the tip at y 292.
    EXPECT_EQ(tip->y(), 20 + 260 + 12);

    auto* counter = window->findChild<QLabel*>("splashCounter");
    EXPECT_EQ(counter->x(), 6);
    EXPECT_EQ(counter->geometry().bottom() + 1, 360 - 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->text() != "0.0"; }, 5000)) << "the counter ticks";
    splash.dismissSplash();
}

// The picture at the screen's density: where there are twice the device pixels, the @2x file,
// drawn pixel for pixel in the 480x260 box. This test also runs at QT_SCALE_FACTOR=2.
TEST(SplashTipWindowController, PictureIsDrawnPixelForPixelAtTheScreensDensity)
{
    SplashTipWindowController splash;
    const qreal ratio = splash.window()->devicePixelRatioF();
    ASSERT_TRUE(ratio == 1.0 || ratio == 2.0) << ratio;
    auto* image = splash.window()->findChild<QLabel*>("splashImage");
    EXPECT_EQ(image->pixmap().devicePixelRatio(), ratio);
    EXPECT_EQ(image->pixmap().deviceIndependentSize(), QSizeF(480, 260));

    const auto file = paths::resource(ratio > 1.0 ? "kelvo-type@2x.gif" : "kelvo-type.gif");
    ASSERT_TRUE(file);
    // Decoded with QImageReader, so the reference does not depend on FramePlayer. Both images are
    // converted to RGB32 because QImage's comparison should rest on the colours, not on how each
    // one stores them.
    const QImage firstFrame =
        QImageReader(QString::fromStdString(file->string())).read().convertToFormat(QImage::Format_RGB32);
    // At a ratio of 2 the file must hold 960x520 pixels.
    ASSERT_EQ(firstFrame.size(), QSize(480, 260) * ratio);
    // Nothing has run the event loop so far, so the label still shows the first frame.
    const QPixmap drawn = image->grab();
    EXPECT_EQ(drawn.devicePixelRatio(), ratio);
    EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_RGB32), firstFrame);
}

TEST(SplashTipWindowController, AClickClosesAtOnceAndTheDeadlineOnlyClosesAgain)
{
    SplashTipWindowController splash;
    splash.setDisplayDuration(200ms);
    HideCounter counter;
    // isVisible() could not tell one hide from a hide, a show and another hide, so the hide events
    // are counted.
    splash.window()->installEventFilter(&counter);
    splash.show();
    // The point lies below the picture, which ends at y 280: a click need not hit the picture to
    // close the splash.
    QTest::mouseClick(splash.window(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(splash.window()->isVisible());
    EXPECT_EQ(counter.hides, 1);
    auto* label = splash.window()->findChild<QLabel*>("splashCounter");
    const QString last = label->text();

    QTest::qWait(400); // past the deadline
    EXPECT_FALSE(splash.window()->isVisible());
    EXPECT_EQ(counter.hides, 1);
    EXPECT_EQ(label->text(), last); // no more ticks
    splash.dismissSplash();
    EXPECT_FALSE(splash.window()->isVisible());

    // Shown again, it closes itself at its own deadline.
    splash.show();
    EXPECT_TRUE(splash.window()->isVisible());
    // The 200 ms set above still apply to this second showing; the 5 seconds only limit the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.window()->isVisible(); }, 5000));
}

TEST(SplashTipWindowController, WithoutThePictureShowsTheNotice)
{
    // No path, a path without a file, and a file that is no picture must all end in the same
    // notice.
    const std::optional<std::filesystem::path> pictures[] = {
        std::nullopt, std::filesystem::path("/nonexistent/kelvo-type.gif"), std::filesystem::path("/etc/hostname")};
    for (const auto& picture : pictures) {
        SplashTipWindowController splash(picture);
        auto* notice = splash.window()->findChild<QLabel*>("splashNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), "kelvo-type.gif not found");
        EXPECT_EQ(notice->geometry().center(), QRect(20, 20, 480, 260).center());
        EXPECT_EQ(splash.findChild<FramePlayer*>(), nullptr);
        EXPECT_TRUE(splash.window()->findChild<QLabel*>("splashImage")->pixmap().isNull());
        splash.show();
        EXPECT_TRUE(splash.window()->isVisible());
        splash.dismissSplash();
    }
}

TEST(SplashTipWindowController, ReleasedBeforeItsDeadlineLeavesNothingBehind)
{
    auto splash = std::make_unique<SplashTipWindowController>();
    splash->setDisplayDuration(50ms);
    splash->show();
    // Destroys the controller with its 50 ms deadline still pending. There is no value to compare
    // afterwards: a late callback into the destroyed object would show as a crash during the wait.
    splash.reset();
    QTest::qWait(200); // the deadline and any tick find no controller
    SUCCEED();
}

} // namespace
} // namespace kelvo
