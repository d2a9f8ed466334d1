/*
 * Checks what AppStatusView displays for a ServiceChecker: before and right after bindTo, on the
 * checker's notification, after a real round of loopback connects, and when the rows are too
 * narrow. Each test declares the loop and config first, then the checker that points to them, then
 * the panel bound to it, so that destruction runs the other way round and the pointers stay valid.
 * Widgets are reached by object name, and results posted to the loop reach the panel only while
 * the test runs it.
 */
#include "windows/AppStatusView.h"

#include "base/Config.h"
#include "overlay/TrafficLight.h"
#include "support/ClosedPort.h"
#include "support/ReadyListener.h"
#include "support/TestMainLoop.h"
#include "windows/ElidedLabel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kelvo {
namespace {

const QString checkMark = QString::fromUtf8("\u2713");

// A temporary properties file that lasts as long as the object. The process id keeps parallel runs
// apart and the counter keeps files of one run apart, as in kelvo-windows-4711-1.properties.
class PropertiesFile
{
public:
    explicit PropertiesFile(const std::string& text)
        : m_path(std::filesystem::temp_directory_path() /
                 ("kelvo-windows-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count) + ".properties"))
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Config::load reads the path.
        std::ofstream(m_path) << text;
    }
    ~PropertiesFile() { std::filesystem::remove(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
};

// Each lookup matches both the type and the object name, so renaming a widget in the view means
// changing the names used here.
struct Panel
{
    AppStatusView view;
    TrafficLight* light(const char* name) { return view.findChild<TrafficLight*>(name); }
    ElidedLabel* label(const char* name) { return view.findChild<ElidedLabel*>(name); }
    QLabel* timestamp() { return view.findChild<QLabel*>("timestampLabel"); }
};

// The environment takes addresses, not copies: config and mainQueue must outlive the checker.
std::shared_ptr<ServiceChecker> makeChecker(const Config& config, DispatchQueue& mainQueue,
                                            NotificationCenter* center = nullptr)
{
    ServiceChecker::Environment environment;
    environment.config = &config;
    environment.mainQueue = &mainQueue;
    environment.center = center;
    return ServiceChecker::create(std::move(environment));
}

// An isolated left-to-right run; the marks that pin its separators are left out.
bool isTimestamp(QString text)
{
    // U+2066 and U+2069 are the isolate's opening and closing characters; both must be present,
    // with nothing outside them.
    static const QRegularExpression form(
        QStringLiteral("^\\x{2066}\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\+05:30\\x{2069}$"));
    // The text is taken by value because remove() edits it in place. With the U+200E marks gone,
    // the pattern need not say where they stand.
    return form.match(text.remove(QChar(0x200E))).hasMatch();
}

// bindTo alone must fill the rows, with the checker not started and the loop not run. No endpoint
// has been reached yet, so the rows show crosses and all three lights are red.
TEST(AppStatusView, BindingFillsThePanelAtOnce)
{
    test::TestMainLoop loop;
    const Config config = Config::load(std::nullopt, std::nullopt);
    auto checker = makeChecker(config, loop);
    Panel panel;
    EXPECT_EQ(panel.timestamp()->text(), "0000-00-00 00:00:00 Z");
    EXPECT_TRUE(panel.label("labelSvc")->text().isEmpty());
    panel.view.updateUI(); // unbound: nothing
    EXPECT_EQ(panel.timestamp()->text(), "0000-00-00 00:00:00 Z");

    panel.view.bindTo(checker);
    // The test's environment sets TZ to a zone 5:30 ahead of UTC.
    EXPECT_TRUE(isTimestamp(panel.timestamp()->text())) << panel.timestamp()->text().toStdString();
    EXPECT_EQ(panel.label("labelSvc")->text().toStdString(), "svc: svc.home.arpa:443 \u2717 ");
    EXPECT_EQ(panel.label("labelK3s")->text().toStdString(), "k3s: quokka.home.arpa \u2717, pi.home.arpa \u2717");
    for (const char* name : {"lightSvc", "lightK3s", "lightLocal"}) {
        EXPECT_EQ(panel.light(name)->state(), Light::red) << name;
        EXPECT_TRUE(panel.light(name)->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(panel.label("labelSvc")->toolTip().toStdString(), checker->tooltipForSvc());
    EXPECT_EQ(panel.label("labelK3s")->toolTip().toStdString(), checker->tooltipForAggregateK3s());
    EXPECT_EQ(panel.label("labelLocal")->toolTip().toStdString(), checker->tooltipForLocal());
}

// The panel listens on the centre its checker posts on, and only to that checker.
TEST(AppStatusView, FollowsOnlyItsOwnCheckerOnItsCentre)
{
    test::TestMainLoop loop;
    const Config config = Config::load(std::nullopt, std::nullopt);
    NotificationCenter center;
    auto checker = makeChecker(config, loop, &center);
    auto other = makeChecker(config, loop, &center);
    Panel panel;
    panel.view.bindTo(checker);
    // Sentinel texts: a refresh would overwrite them, so finding them unchanged proves that none
    // happened.
    panel.timestamp()->setText("untouched");
    panel.label("labelSvc")->setText("untouched");

    // Three posts the panel must ignore: another sender, no sender, and the right sender on a
    // different centre.
    center.post(ServiceChecker::statusDidChangeNotification, other.get());
    center.post(ServiceChecker::statusDidChangeNotification, nullptr);
    NotificationCenter::defaultCenter().post(ServiceChecker::statusDidChangeNotification, checker.get());
    EXPECT_EQ(panel.timestamp()->text(), "untouched");
    EXPECT_EQ(panel.label("labelSvc")->text(), "untouched");

    // The texts are read straight after this post without running the loop, so the panel has to
    // refresh within the call.
    center.post(ServiceChecker::statusDidChangeNotification, checker.get());
    EXPECT_TRUE(isTimestamp(panel.timestamp()->text()));
    EXPECT_TRUE(panel.label("labelSvc")->text().startsWith("svc: "));
}

TEST(AppStatusView, ShowsARoundAgainstLoopbackEndpoints)
{
    test::TestMainLoop loop;
    test::ReadyListener ready;
    test::ClosedPort closed;
    const std::string up = std::to_string(ready.port());
    // svc gets the accepting port, local the closed one, and k3s one of each, which is what turns
    // its light yellow. The k3s row shows hosts without ports, so the second one is written as
    // localhost to tell the two apart.
    const PropertiesFile file("svc.host=127.0.0.1\nsvc.port=" + up + "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" +
                              up + "\nk3s.pi.host=localhost\nk3s.pi.port=" + std::to_string(closed.port()) +
                              "\nk3d.local.host=127.0.0.1\nk3d.local.port=" + std::to_string(closed.port()) + "\n");
    const Config config = Config::load(file.path(), std::nullopt);
    auto checker = makeChecker(config, loop);
    Panel panel;
    panel.view.bindTo(checker);
    checker->start(30.0);

    // Only the svc row is waited for. The k3s tick and the error tooltip checked below must have
    // arrived by then too, so the round has to reach the panel as a whole.
    ASSERT_TRUE(loop.runUntil([&] { return panel.label("labelSvc")->text().contains(checkMark); }));
    const QRegularExpression svcText(
        QString::fromUtf8("^svc: 127\\.0\\.0\\.1:%1 \u2713 \\(\\d+ ms\\)$").arg(ready.port()));
    EXPECT_TRUE(svcText.match(panel.label("labelSvc")->text()).hasMatch())
        << panel.label("labelSvc")->text().toStdString();
    EXPECT_EQ(panel.label("labelK3s")->text().toStdString(), "k3s: 127.0.0.1 \u2713, localhost \u2717");
    EXPECT_EQ(panel.label("labelLocal")->text().toStdString(),
              "local: 127.0.0.1:" + std::to_string(closed.port()) + " \u2717 ");
    EXPECT_EQ(panel.light("lightSvc")->state(), Light::green);
    EXPECT_EQ(panel.light("lightK3s")->state(), Light::yellow);
    EXPECT_EQ(panel.light("lightLocal")->state(), Light::red);
    EXPECT_TRUE(panel.label("labelLocal")->toolTip().contains("Error"))
        << panel.label("labelLocal")->toolTip().toStdString();
}

TEST(AppStatusView, LongRowsAreCutAtTheTailAndKeepClearOfTheTimestamp)
{
    test::TestMainLoop loop;
    // With 120 letters in the host the svc row cannot fit 720 pixels, while the default k3s row
    // still does.
    const PropertiesFile file("svc.host=" + std::string(120, 's') + ".example\n");
    const Config config = Config::load(file.path(), std::nullopt);
    auto checker = makeChecker(config, loop);
    Panel panel;
    panel.view.bindTo(checker);

    panel.view.resize(720, 300);
    panel.view.show();
    // Lets pending layout and resize events run, so that the geometry read below is final.
    QCoreApplication::processEvents();
    ElidedLabel* svc = panel.label("labelSvc");
    EXPECT_TRUE(svc->text().startsWith("svc: sss"));
    EXPECT_TRUE(svc->text().endsWith(QString::fromUtf8("\u2717 ")));
    // text() keeps the full row with its mark; only displayedText() is cut and ends in the
    // ellipsis, U+2026.
    EXPECT_TRUE(svc->displayedText().endsWith(QChar(0x2026))) << svc->displayedText().toStdString();
    // The label's right edge in the panel's coordinates, which must leave at least 12 pixels
    // before the timestamp.
    EXPECT_LE(svc->mapTo(&panel.view, QPoint(svc->width(), 0)).x() + 12, panel.timestamp()->x());
    // QRect::right() is left + width - 1, so adding 1 gives the real edge: 720 - 16 = 704.
    EXPECT_EQ(panel.timestamp()->geometry().right() + 1, 720 - 16);
    EXPECT_EQ(panel.timestamp()->y(), 10);

    // Short rows are shown whole, at the leading edge.
    ElidedLabel* k3s = panel.label("labelK3s");
    EXPECT_EQ(k3s->displayedText(), k3s->text());
    EXPECT_EQ(panel.light("lightSvc")->mapTo(&panel.view, QPoint(0, 0)).x(), 20);

    // At 260 pixels the k3s row that was whole a moment ago has to be cut as well, with the same
    // gap kept.
    panel.view.resize(260, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(k3s->displayedText().endsWith(QChar(0x2026)));
    EXPECT_LE(k3s->mapTo(&panel.view, QPoint(k3s->width(), 0)).x() + 12, panel.timestamp()->x());
}

} // namespace
} // namespace kelvo
