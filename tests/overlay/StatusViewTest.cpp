#include "overlay/StatusView.h"
#include "overlay/MarqueeView.h"
#include "overlay/OverlayStyle.h"
#include "overlay/StatusSummary.h"
#include "overlay/TrafficLight.h"
#include "overlay/TransparentContainerView.h"

#include "OverlayTestSupport.h"
#include "support/ClosedPort.h"
#include "support/ReadyListener.h"

#include "base/Notifications.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>

#include "support/VisualOrder.h"

#include <gtest/gtest.h>


#include <memory>
#include <optional>
#include <utility>

namespace kelvo {
namespace {

StatusSnapshot snapshotWith(bool svc, bool quokka, bool pi, bool local)
{
    StatusSnapshot s;
    s.svc.reachable = svc;
    s.raspberry.reachable = quokka;
    s.pi.reachable = pi;
    s.local.reachable = local;
    return s;
}

QString spokenName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QAccessible::Role spokenRole(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->role();
}

TEST(StatusSummaryTest, LinesCharacterForCharacter)
{
    const Config config = test::configWith("S", 443, "Q", 6443, "P", 6444, "localhost", 6443);
    struct Case
    {
        StatusSnapshot status;
        const char* want;
    };
    const Case cases[] = {
        {snapshotWith(true, true, true, true), "S:443 ✓  •  k3s: Q ✓, P ✓  •  k3d localhost:6443 ✓"},
        {snapshotWith(false, false, false, false), "S:443 ✗  •  k3s: Q ✗, P ✗  •  k3d localhost:6443 ✗"},
        {snapshotWith(true, true, false, true), "S:443 ✓  •  k3s: Q ✓, P ✗  •  k3d localhost:6443 ✓"},
        {snapshotWith(false, false, true, false), "S:443 ✗  •  k3s: Q ✗, P ✓  •  k3d localhost:6443 ✗"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aggregateStatusSummary(c.status, config), c.want);
}

TEST(StatusViewTest, UnboundStripShowsNoStatusAndKeepsItsPlaceholder)
{
    StatusView strip;
    EXPECT_EQ(strip.aggregateStatusSummary(), "No status");
    EXPECT_EQ(strip.timestampLabel()->text(), "0000-00-00 00:00:00 +00:00");
    for (TrafficLight* lamp : {strip.light1(), strip.light2(), strip.light3()})
        EXPECT_EQ(lamp->state(), TrafficLight::State::red);
    EXPECT_EQ(strip.maximizeButton()->text(), QString::fromUtf8("□"));
    EXPECT_EQ(strip.maximizeButton()->toolTip(), "Show Main Window");
}

// Whether Qt lays the text out with its visible characters left to right in their logical
// order, in a paragraph of that direction. The first one's leading edge is left out: at the
// paragraph's start a right-to-left line puts that cursor at its right end.
bool drawnInLogicalOrder(const QString& text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, overlayStyle::smallSystemFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    std::optional<qreal> previous;
    bool first = true;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].category() == QChar::Other_Format || std::exchange(first, false))
            continue;
        const qreal x = line.cursorToX(i);
        if (previous && x <= *previous)
            return false;
        previous = x;
    }
    return true;
}

// The timestamp in an Arabic locale: the locale's digits, drawn year first and offset last by
// the layout that the strip's and the panel's labels use, whatever the paragraph's direction.
TEST(UpdateStamp, ReadsInThePatternsOrderWithTheLocalesDigits)
{
    const auto when = std::chrono::system_clock::from_time_t(1797856496);
    const QString arabic = QString::fromStdString(UpdateStamp("ar_EG").text(when));
    EXPECT_TRUE(arabic.contains(QChar(0x0662))) << arabic.toStdString(); // Arabic-Indic two
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
        EXPECT_TRUE(drawnInLogicalOrder(arabic, direction)) << direction;
    // The plain ICU text would not be.
    const QString plain = QString::fromStdString(DateFormatter::withPattern(timestampPattern, "ar_EG").format(when));
    EXPECT_FALSE(drawnInLogicalOrder(plain, Qt::LeftToRight));
    EXPECT_TRUE(drawnInLogicalOrder(QString::fromStdString(UpdateStamp("en_US").text(when)), Qt::RightToLeft));
}

// The stamp's tip in right-to-left locales: inside the English sentence the date and time read
// as they do on their own in a right-to-left line, the day beside the rest of the date; the
// plain concatenation would not. Its spoken form carries no controls.
TEST(UpdateStamp, TipKeepsARightToLeftDateTogetherInTheSentence)
{
    const auto when = std::chrono::system_clock::from_time_t(1797856496);
    for (const char* locale : {"he_IL", "fa_IR", "ar_EG"}) {
        const std::string date = DateFormatter::mediumDateTime(locale).format(when);
        const std::string tip = UpdateTip(locale).text(when);
        EXPECT_EQ(test::visualOrder(tip, UBIDI_LTR), "Last updated: " + test::visualOrder(date, UBIDI_RTL)) << locale;
    }
    const std::string hebrew = DateFormatter::mediumDateTime("he_IL").format(when);
    EXPECT_NE(test::visualOrder("Last updated: " + hebrew, UBIDI_LTR), "Last updated: " + test::visualOrder(hebrew, UBIDI_RTL));
    EXPECT_EQ(UpdateTip("en_US").text(when), "Last updated: \u2068" + DateFormatter::mediumDateTime("en_US").format(when) + "\u2069");

    const std::string stamp = UpdateStamp("ar_EG").text(when);
    const QString spoken = QString::fromStdString(spokenStamp(stamp));
    EXPECT_TRUE(spoken.startsWith("Last updated: ")) << spoken.toStdString();
    for (QChar c : spoken)
        EXPECT_NE(c.category(), QChar::Other_Format) << spoken.toStdString();
}

// A real round against loopback: the service and the quokka node answer, the pi node and the
// local cluster refuse.
TEST(StatusViewTest, BoundStripFollowsItsCheckersRounds)
{
    test::ReadyListener svc;
    test::ReadyListener quokka;
    test::ClosedPort pi;
    test::ClosedPort local;
    const Config config = test::configWith("127.0.0.1", svc.port(), "127.0.0.1", quokka.port(), "127.0.0.1", pi.port(),
                                           "127.0.0.1", local.port());
    ServiceChecker::Environment environment;
    environment.config = &config;
    auto checker = ServiceChecker::create(environment);

    StatusView strip;
    strip.bindTo(checker);
    // Binding updates at once, before any round.
    // An isolated left-to-right run; the marks that pin its separators are left out.
    const QRegularExpression stamp(R"(^\x{2066}\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ([+-]\d\d:\d\d|Z)\x{2069}$)");
    EXPECT_TRUE(stamp.match(strip.timestampLabel()->text().remove(QChar(0x200E))).hasMatch())
        << strip.timestampLabel()->text().toStdString();
    EXPECT_TRUE(strip.timestampLabel()->toolTip().startsWith("Last updated: "));
    EXPECT_EQ(strip.marquee()->ticker().currentText(), strip.aggregateStatusSummary());
    EXPECT_EQ(strip.light2()->state(), TrafficLight::State::red);
    EXPECT_EQ(spokenName(strip.light2()), "k3s cluster: neither node answers");
    EXPECT_EQ(spokenRole(strip.light2()), QAccessible::Graphic);
    EXPECT_EQ(spokenName(strip.maximizeButton()), "Show Main Window");
    // The stamp's name says what it is, without the bidi controls of its text.
    const QString stampName = spokenName(strip.timestampLabel());
    EXPECT_EQ(stampName, "Last updated: " + strip.timestampLabel()->text().remove(QChar(0x2066)).remove(QChar(0x2069)).remove(QChar(0x200E)));

    int rounds = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ServiceChecker::statusDidChangeNotification, checker.get(), [&](const Notification&) { ++rounds; });
    checker->start(30);
    ASSERT_TRUE(test::processEventsUntil([&] { return rounds > 0; }));

    EXPECT_EQ(strip.light1()->state(), TrafficLight::State::green);
    EXPECT_EQ(strip.light2()->state(), TrafficLight::State::yellow);
    EXPECT_EQ(strip.light3()->state(), TrafficLight::State::red);
    // Each lamp's name carries its state in words, its description the tip, from the same round.
    EXPECT_TRUE(spokenName(strip.light1()).startsWith("Service 127.0.0.1: reachable, ")) << spokenName(strip.light1()).toStdString();
    EXPECT_EQ(spokenName(strip.light2()), "k3s cluster: one of two nodes answers");
    EXPECT_EQ(spokenName(strip.light3()), "Local cluster: unreachable");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(strip.light2())->text(QAccessible::Description),
              strip.light2()->toolTip());
    EXPECT_EQ(spokenName(strip.marquee()).toStdString(), strip.aggregateStatusSummary());
    EXPECT_EQ(strip.light1()->toolTip().toStdString(), checker->tooltipForSvc());
    EXPECT_EQ(strip.light2()->toolTip().toStdString(), checker->tooltipForAggregateK3s());
    EXPECT_EQ(strip.light3()->toolTip().toStdString(), checker->tooltipForLocal());
    const std::string summary = "127.0.0.1:" + std::to_string(svc.port()) +
                                " ✓  •  k3s: 127.0.0.1 ✓, 127.0.0.1 ✗  •  " +
                                "k3d 127.0.0.1:" + std::to_string(local.port()) + " ✗";
    EXPECT_EQ(strip.aggregateStatusSummary(), summary);
    EXPECT_EQ(strip.marquee()->ticker().currentText(), summary);
    EXPECT_EQ(strip.marquee()->toolTip().toStdString(), summary);

    // The same summary again leaves the scrolling where it is.
    strip.marquee()->stop();
    const double x1 = strip.marquee()->ticker().x1();
    NotificationCenter::defaultCenter().post(ServiceChecker::statusDidChangeNotification, checker.get());
    EXPECT_EQ(strip.marquee()->ticker().x1(), x1);
}

// A checker that posts on a centre of its own: the strip follows that centre, not the default one.
TEST(StatusViewTest, BoundStripListensOnItsCheckersCentre)
{
    const Config config = Config::load(std::nullopt, std::nullopt);
    NotificationCenter center;
    ServiceChecker::Environment environment;
    environment.config = &config;
    environment.center = &center;
    auto checker = ServiceChecker::create(environment);
    StatusView strip;
    strip.bindTo(checker);

    strip.timestampLabel()->setText("untouched");
    NotificationCenter::defaultCenter().post(ServiceChecker::statusDidChangeNotification, checker.get());
    EXPECT_EQ(strip.timestampLabel()->text(), "untouched");
    center.post(ServiceChecker::statusDidChangeNotification, checker.get());
    EXPECT_NE(strip.timestampLabel()->text(), "untouched");
}

TEST(StatusViewTest, OnlyTheButtonTakesClicksAndEachClickTogglesOnce)
{
    TransparentContainerView container;
    auto* strip = new StatusView;
    container.setContent(strip);
    container.resize(900, 28);
    container.show();
    test::processEventsUntil([&] { return strip->maximizeButton()->width() > 0 && strip->isVisible(); });

    for (QWidget* passive : std::initializer_list<QWidget*>{strip->light1(), strip->light2(), strip->light3(),
                                                            strip->timestampLabel(), strip->marquee()}) {
        const QPoint centre = passive->geometry().center();
        EXPECT_EQ(strip->hitTest(centre), nullptr) << passive->metaObject()->className();
        EXPECT_EQ(container.hitTest(strip->mapTo(&container, centre)), nullptr);
    }
    // The gap between two lamps.
    EXPECT_EQ(strip->hitTest(QPoint(strip->light1()->geometry().right() + 6, strip->height() / 2)), nullptr);
    EXPECT_EQ(container.hitTest(QPoint(2, 2)), nullptr);
    const QPoint button = strip->maximizeButton()->geometry().center();
    EXPECT_EQ(strip->hitTest(button), strip->maximizeButton());
    EXPECT_EQ(container.hitTest(strip->mapTo(&container, button)), strip->maximizeButton());

    int toggles = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(toggleModeNotification, nullptr,
                                                                       [&](const Notification&) { ++toggles; });
    strip->maximizeButton()->click();
    EXPECT_EQ(toggles, 1);
    strip->maximizeButton()->click();
    EXPECT_EQ(toggles, 2);
}

} // namespace
} // namespace kelvo
