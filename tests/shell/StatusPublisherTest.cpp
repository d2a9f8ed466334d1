/*
 * Tests the status service over a real D-Bus daemon, and the JSON report by itself. The suite
 * starts a private bus and points the session address at it; each test then claims the service
 * name and calls in over a second, named connection. Service and caller share one thread, so every
 * wait has to run the event loop or the service could not answer. The report test needs no bus: it
 * fills a strip by hand and reads back the JSON fields.
 */
#include "base/Config.h"
#include "platform/dbus/InstanceService.h"
#include "platform/dbus/StatusPublisher.h"
#include "shell/StatusReport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvo {
namespace {

constexpr const char* path = "/org/kelvostatus/KelvoStatus";
constexpr const char* service = "org.kelvostatus.KelvoStatus";

QCoreApplication& application()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // and not locals of this call.
    static int argc = 1;
    static char name[] = "kelvo_shell_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// A bus of the test's own, the process's session bus for the whole suite. Its config also lets
// other accounts in, so that the program's own check is what turns them away.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_config = std::filesystem::temp_directory_path() / ("kelvo-bus-" + std::to_string(::getpid()) + ".conf");
        std::ofstream(m_config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/></policy></busconfig>\n";
        // --nofork keeps the daemon a direct child, so that kill() in the destructor reaches it.
        // --print-address makes it write its address to standard output, where the constructor
        // reads it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + QString::fromStdString(m_config.string()),
                        QStringLiteral("--print-address"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        // If the daemon does not start or prints nothing in time, the address stays empty, and
        // SetUp fails each test on that.
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8().constData(), 1);
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        // Waits for the process to end before its config file is removed.
        m_daemon.waitForFinished(5000);
        std::filesystem::remove(m_config);
    }

    const QString& address() const { return m_address; }

private:
    std::filesystem::path m_config;
    QProcess m_daemon;
    QString m_address;
};

// Collects the Changed signals in order of arrival. The old-style SLOT() connection finds the slot
// by name through the meta-object, hence Q_OBJECT and the moc file included at the end.
class ChangedSignals : public QObject
{
    Q_OBJECT
public:
    QStringList received;
public Q_SLOTS:
    void changed(const QString& snapshot) { received << snapshot; }
};

class StatusPublisherTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        application();
        bus = new PrivateBus;
    }
    static void TearDownTestSuite()
    {
        // A named connection stays registered with Qt until it is disconnected by name, so it is
        // closed here, before its daemon is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
        delete bus;
    }

    void SetUp() override
    {
        ASSERT_FALSE(bus->address().isEmpty()) << "dbus-daemon gave no address";
        // The publisher is made before the name is claimed, so nobody can reach the service by its
        // name while the publisher does not yet exist.
        publisher = new dbus::StatusPublisher(&instance);
        ASSERT_EQ(instance.claim(), dbus::InstanceService::Claim::owned);
        caller = QDBusConnection::connectToBus(bus->address(), QStringLiteral("caller"));
        ASSERT_TRUE(caller.isConnected());
    }

    // Waits in the event loop: the program's side is served by this same thread.
    QDBusMessage call(const char* method)
    {
        // BlockWithGui runs an event loop during the wait. A plain blocking call would stop the
        // thread that has to produce the reply, and would end in the 5 s timeout.
        return caller.call(QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                          QLatin1String(dbus::statusInterface), QLatin1String(method)),
                           QDBus::BlockWithGui, 5000);
    }

    static inline PrivateBus* bus = nullptr;
    // QDBusConnection has no default constructor, so the member starts with a placeholder and
    // SetUp assigns the real connection.
    QDBusConnection caller{QString()};
    dbus::InstanceService instance;
    dbus::StatusPublisher* publisher = nullptr;
};

TEST_F(StatusPublisherTest, AnswersWithTheLatestSnapshotAndAnnouncesEachOne)
{
    const QDBusMessage early = call("Snapshot");
    EXPECT_EQ(early.type(), QDBusMessage::ErrorMessage) << "nothing published yet is no state";

    // Subscribes before anything is published, since D-Bus does not repeat a signal for late
    // listeners.
    ChangedSignals changed;
    ASSERT_TRUE(caller.connect(QLatin1String(service), QLatin1String(path), QLatin1String(dbus::statusInterface),
                               QStringLiteral("Changed"), &changed, SLOT(changed(QString))));

    // Two snapshots go out with no event loop run between them. Both must arrive, and in order:
    // they are not merged into the latest one, while a later Snapshot call returns only round 2.
    publisher->publish(QStringLiteral("{\"round\":1}"));
    publisher->publish(QStringLiteral("{\"round\":2}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.received.size() == 2; }, 5000)) << changed.received.size();
    EXPECT_EQ(changed.received, (QStringList{QStringLiteral("{\"round\":1}"), QStringLiteral("{\"round\":2}")}));

    const QDBusMessage reply = call("Snapshot");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toString(), QStringLiteral("{\"round\":2}"));
}

TEST_F(StatusPublisherTest, TheButtonAndItsMenuReachTheirRequestsOncePerCall)
{
    int presses = 0, refreshes = 0, quits = 0;
    EXPECT_EQ(call("PressButton").type(), QDBusMessage::ReplyMessage) << "unserved calls are dropped, not errors";
    // The functions go in the order press, refresh, quit. Separate counters would show a call that
    // reached the wrong one, and the two presses in a row must count as two.
    publisher->serve({[&] { ++presses; }, [&] { ++refreshes; }, [&] { ++quits; }});
    for (const char* method : {"PressButton", "PressButton", "RefreshNow", "Quit"})
        EXPECT_EQ(call(method).type(), QDBusMessage::ReplyMessage) << method;
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusPublisherTest, AnotherAccountIsTurnedAway)
{
    // setpriv can switch to another user id only with root's rights, so the test is skipped for
    // ordinary users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to call as another account";
    int presses = 0;
    publisher->serve({[&] { ++presses; }, {}, {}});
    // With a snapshot in place, Snapshot has something to hand out. Otherwise its error could
    // merely mean that nothing was published yet.
    publisher->publish(QStringLiteral("{\"secret\":true}"));

    for (const char* method : {"Snapshot", "PressButton"}) {
        QProcess other;
        other.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        other.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("dbus-send"), QStringLiteral("--bus=") + bus->address(),
                     QStringLiteral("--print-reply"), QStringLiteral("--dest=") + QLatin1String(service),
                     QLatin1String(path), QLatin1String(dbus::statusInterface) + QLatin1Char('.') + QLatin1String(method)});
        // The program's connection is served by this thread's loop while the other account waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 10000));
        // dbus-send prints replies on standard output and errors on standard error, so both are
        // searched.
        const QString out = QString::fromUtf8(other.readAllStandardOutput() + other.readAllStandardError());
        EXPECT_NE(other.exitCode(), 0) << method << ": " << out.toStdString();
        // A non-zero exit could also come from a setpriv or dbus-send that failed by itself; the
        // error name shows that the call was made and refused.
        EXPECT_TRUE(out.contains(QStringLiteral("AccessDenied"))) << method << ": " << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("secret"))) << method;
    }
    // The refusal must come before the action: an error reply alone would not show that the button
    // was left unpressed.
    EXPECT_EQ(presses, 0);
}

// The report: its fields as the bus's readers rely on them.
TEST(StatusReport, CarriesTheStripsTextsAndEveryEndpoint)
{
    const auto file = std::filesystem::temp_directory_path() / ("kelvo-report-" + std::to_string(::getpid()));
    std::ofstream(file) << "svc.host=svc.test\nsvc.port=443\nk3s.quokka.host=q.test\nk3s.pi.host=p.test\n";
    const Config config = Config::load(file, std::nullopt);
    // The file can go at once, as the rest of the test uses only the loaded config.
    std::filesystem::remove(file);
    StripState strip;
    // Each result is reachable, latency in milliseconds, error. An unreachable endpoint has
    // latency -1 and a text, and a reachable one has no error, which becomes null in the JSON.
    strip.results.svc = {true, 12, std::nullopt};
    strip.results.raspberry = {true, 3, std::nullopt};
    strip.results.pi = {false, -1, std::string("Connection refused")};
    strip.lamps[0].state = Light::green;
    strip.lamps[0].tip = "svc tip";
    strip.lamps[0].spoken = "Service svc.test: reachable, 12 ms";
    strip.lamps[1].state = Light::yellow;
    strip.lamps[2].state = Light::red;
    strip.plainStamp = "2026-12-21 18:00:00 Z";
    // The strip's stamp is wrapped in the Unicode isolates U+2066 and U+2069. The report must
    // carry the plain stamp, so the two are kept different here.
    strip.stamp = "\u2066" + strip.plainStamp + "\u2069";
    strip.stampTip = "Last updated: Dec 21, 2026";
    strip.summary = "svc.test:443 \u2713";

    StatusReport report;
    // Before the first roundEnded() the round is 0 and updated is null, even though the strip
    // already holds results.
    const auto before =
        QJsonDocument::fromJson(report.json(DisplayModes::Mode::appWindow, strip, config).toUtf8()).object();
    EXPECT_EQ(before.value("round").toInt(), 0);
    EXPECT_TRUE(before.value("updated").isNull());
    EXPECT_EQ(before.value("mode").toString(), "appWindow");

    // The time differs from the strip's stamp by three days, so the check on updated shows that it
    // comes from this call and not from the strip.
    report.roundEnded(std::chrono::system_clock::from_time_t(1798135200)); // 2026-12-24T18:00:00Z
    const auto json =
        QJsonDocument::fromJson(report.json(DisplayModes::Mode::statusBar, strip, config).toUtf8()).object();
    EXPECT_EQ(json.value("mode").toString(), "statusBar");
    EXPECT_EQ(json.value("round").toInt(), 1);
    EXPECT_EQ(json.value("updated").toString(), "2026-12-24T18:00:00Z");
    EXPECT_EQ(json.value("overall").toString(), "red") << "the worst lamp";
    EXPECT_EQ(json.value("stamp").toString().toStdString(), strip.plainStamp) << "no bidi controls";
    EXPECT_EQ(json.value("summary").toString().toStdString(), strip.summary);
    // The tip names the mode the button leads to, not the current one: in statusBar mode it offers
    // the main window.
    EXPECT_EQ(json.value("buttonTip").toString(), "Show Main Window");
    // What a screen reader says, as the program's own strip tells it.
    EXPECT_EQ(json.value("stampSpoken").toString().toStdString(), "Last updated: " + strip.plainStamp);

    const QJsonArray lights = json.value("lights").toArray();
    // An ASSERT, because the loop below indexes three entries and must not run on a shorter array.
    ASSERT_EQ(lights.size(), 3);
    const char* lightIds[] = {"svc", "k3s", "k3d"};
    const char* states[] = {"green", "yellow", "red"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lights[i].toObject().value("id").toString(), lightIds[i]);
        EXPECT_EQ(lights[i].toObject().value("state").toString(), states[i]);
    }
    EXPECT_EQ(lights[0].toObject().value("tip").toString(), "svc tip");
    EXPECT_EQ(lights[0].toObject().value("spoken").toString(), "Service svc.test: reachable, 12 ms");

    // There are four endpoints to three lights, as quokka and pi both belong to k3s. The loop
    // fixes their order, and the indexes 0 and 2 below depend on it.
    const QJsonArray endpoints = json.value("endpoints").toArray();
    ASSERT_EQ(endpoints.size(), 4);
    const char* endpointIds[] = {"svc", "quokka", "pi", "local"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(endpoints[i].toObject().value("id").toString(), endpointIds[i]);
    const QJsonObject svc = endpoints[0].toObject();
    EXPECT_EQ(svc.value("host").toString(), "svc.test");
    EXPECT_EQ(svc.value("port").toInt(), 443);
    EXPECT_TRUE(svc.value("reachable").toBool());
    EXPECT_EQ(svc.value("latencyMs").toInt(), 12);
    EXPECT_TRUE(svc.value("error").isNull());
    const QJsonObject pi = endpoints[2].toObject();
    EXPECT_FALSE(pi.value("reachable").toBool());
    EXPECT_EQ(pi.value("latencyMs").toInt(), -1);
    EXPECT_EQ(pi.value("error").toString(), "Connection refused");

    // Each menu entry names the D-Bus method to call for it; RefreshNow and Quit are the same
    // names the button and menu test calls on the publisher.
    const QJsonArray menu = json.value("menu").toArray();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0].toObject().value("method").toString(), "RefreshNow");
    EXPECT_EQ(menu[1].toObject().value("method").toString(), "Quit");
}

} // namespace
} // namespace kelvo

#include "StatusPublisherTest.moc"
