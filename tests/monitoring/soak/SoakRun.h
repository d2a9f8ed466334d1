#pragma once

// A long run of the checker against ready, refusing and hanging loopback endpoints, at a
// short interval, then a burst of refresh requests; it counts rounds and announcements,
// follows every probe through the log and takes the process's descriptors and memory.
// Shared by the soak test (small) and its benchmark (full size). Needs KELVOSTATUS_DEBUG=1.
//
//   kelvo::test::SoakRun soak;
//   const auto figures = soak.run({.timerRounds = 1000, .burst = 500});
//   figures.orderFaults, figures.begins == figures.announcements, figures.fdsAfter ...

#include "monitoring/ServiceChecker.h"
#include "support/ClosedPort.h"
#include "support/HangingListener.h"
#include "support/ReadyListener.h"
#include "support/TestMainLoop.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvo::test {

// Open descriptors of this process (the one that lists them not counted).
inline int openDescriptors()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count - 1;
}

// Resident memory in KiB, from /proc/self/statm.
inline long residentKiB()
{
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Standard output goes into a pipe while this lives; a thread of its own reads the lines as
// they come, checks that each is one whole log line, and follows the probes of every
// host:port through their messages: attempting (1), then timeout (2), READY (3) or FAILED
// (4), then finishOnce (6), then CANCELLED (5). Probes of one endpoint may overlap, so each
// is a token that moves through those stages; a message with no token in the stage before
// it is out of order. Anything that is no log line is passed on to standard error.
class LogWatch
{
public:
    // With keepMessages, every log line's message is kept as well.
    explicit LogWatch(bool keepMessages = false)
        : m_keepMessages(keepMessages)
    {
        std::fflush(stdout);
        if (::pipe(m_pipe) != 0)
            std::abort();
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_pipe[1], STDOUT_FILENO);
        ::close(m_pipe[1]);
        m_reader = std::thread([this] { read(); });
    }

    ~LogWatch() { stop(); }

    // Gives standard output back and reads what is left.
    void stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
        m_reader.join();
        ::close(m_pipe[0]);
    }

    int begins() const { return m_begins.load(); }
    int completes() const { return m_completes.load(); }
    long lines() const { return m_lines.load(); }
    // Probes started and not yet closed.
    int openProbes() const { return m_open.load(); }
    int probes() const { return m_probes.load(); }
    int lateStates() const { return m_late.load(); }
    int orderFaults() const { return m_faults.load(); }
    int strayLines() const { return m_stray.load(); }
    std::string firstFault() const
    {
        std::lock_guard lock(m_mutex);
        return m_firstFault;
    }
    std::vector<std::string> messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    struct Stages
    {
        int started = 0;
        int decided = 0;
        int finished = 0;
    };

    void read()
    {
        std::string pending;
        char buffer[65536];
        for (ssize_t n; (n = ::read(m_pipe[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
                line(std::string_view(pending).substr(start, end - start));
            pending.erase(0, start);
        }
        if (!pending.empty())
            line(pending);
    }

    // Text between two markers, the second searched from the end.
    static std::string_view between(std::string_view text, std::string_view open, std::string_view close)
    {
        const std::size_t from = text.find(open);
        const std::size_t to = text.rfind(close);
        if (from == std::string_view::npos || to == std::string_view::npos || to < from + open.size())
            return {};
        return text.substr(from + open.size(), to - from - open.size());
    }

    void fault(std::string_view message)
    {
        ++m_faults;
        std::lock_guard lock(m_mutex);
        if (m_firstFault.empty())
            m_firstFault = std::string(message);
    }

    void line(std::string_view text)
    {
        // "[KelvoStatus] 2024-05-01T12:34:56Z " and the message.
        constexpr std::string_view prefix = "[KelvoStatus] ";
        constexpr std::size_t stamp = 21;
        if (text.substr(0, prefix.size()) != prefix || text.size() < prefix.size() + stamp ||
            text[prefix.size() + 10] != 'T' || text[prefix.size() + stamp - 2] != 'Z') {
            ++m_stray;
            std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
            return;
        }
        ++m_lines;
        const std::string_view message = text.substr(prefix.size() + stamp);
        if (m_keepMessages) {
            std::lock_guard lock(m_mutex);
            m_messages.emplace_back(message);
        }
        if (message == "ServiceChecker: begin refresh round") {
            ++m_begins;
            return;
        }
        if (message.starts_with("ServiceChecker: refresh round complete")) {
            ++m_completes;
            return;
        }
        if (!message.starts_with("tcpPing: "))
            return;

        std::lock_guard lock(m_stagesMutex);
        const auto stage = [&](std::string_view key) -> Stages& { return m_stages[std::string(key)]; };
        if (message.starts_with("tcpPing: attempting ")) {
            ++stage(between(message, "attempting ", " timeout=")).started;
            ++m_open;
            ++m_probes;
            return;
        }
        std::string_view key;
        bool timeoutLine = false;
        if (message.starts_with("tcpPing: timeout reached for "))
            key = between(message, "reached for ", "; cancelling"), timeoutLine = true;
        else if (message.starts_with("tcpPing: READY "))
            key = between(message, "READY ", " in ");
        else if (message.starts_with("tcpPing: FAILED "))
            key = between(message, "FAILED ", " \u2014 ");
        if (!key.empty()) {
            Stages& s = stage(key);
            if (s.started > 0) {
                --s.started, ++s.decided;
            } else if (!timeoutLine && s.finished > 0) {
                // A state already on its way when the timeout finished the probe: logged, no second end.
                ++m_late;
            } else {
                fault(message);
            }
            return;
        }
        if (message.starts_with("tcpPing: finishOnce(")) {
            Stages& s = stage(between(message, "finishOnce(", ") reason="));
            if (message.find(" reason=cancelled-before-finish ") != std::string_view::npos && s.started > 0) {
                --s.started, --m_open;
            } else if (s.decided > 0) {
                --s.decided, ++s.finished;
            } else {
                fault(message);
            }
            return;
        }
        if (message.starts_with("tcpPing: CANCELLED ")) {
            Stages& s = stage(between(message, "CANCELLED ", " after finish"));
            if (s.finished > 0)
                --s.finished, --m_open;
            else
                fault(message);
            return;
        }
        fault(message);
    }

    const bool m_keepMessages;
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    std::thread m_reader;
    std::atomic<int> m_begins{0}, m_completes{0}, m_open{0}, m_probes{0}, m_late{0}, m_faults{0}, m_stray{0};
    std::atomic<long> m_lines{0};
    mutable std::mutex m_mutex;
    std::string m_firstFault;
    std::vector<std::string> m_messages;
    std::mutex m_stagesMutex;
    std::map<std::string, Stages> m_stages;
};

class SoakRun
{
public:
    struct Options
    {
        int warmupRounds = 50;
        int timerRounds = 1000;
        double interval = 0.003;     // seconds between timer rounds; rounds overlap
        double probeTimeout = 0.03;  // what the hanging endpoint costs a round
        int burst = 500;             // refresh requests, posted back to back
        std::chrono::milliseconds deadline{60000}; // for every phase
    };

    struct Figures
    {
        bool finished = false; // every phase within its deadline
        int begins = 0;        // rounds begun, from the log
        int completes = 0;     // rounds ended, from the log
        int announcements = 0; // statusDidChange posts seen
        int burstAnnouncements = 0;
        int probes = 0;
        int openProbes = 0;
        int lateStates = 0;
        int orderFaults = 0;
        std::string firstFault;
        int strayLines = 0;
        int fdsBefore = 0, fdsWarm = 0, fdsAfterRounds = 0, fdsAfter = 0;
        long rssWarmKiB = 0, rssAfterRoundsKiB = 0, rssAfterKiB = 0;
    };

    Figures run(const Options& options)
    {
        Figures figures;
        figures.fdsBefore = openDescriptors();
        LogWatch watch;
        const Config config = configFor();
        ServiceChecker::Environment environment;
        environment.config = &config;
        environment.mainQueue = &m_loop;
        environment.center = &m_center;
        environment.probeTimeout = options.probeTimeout;
        auto checker = ServiceChecker::create(environment);
        int announcements = 0;
        auto observation = m_center.addObserver(ServiceChecker::statusDidChangeNotification, checker.get(),
                                                [&](const Notification&) { ++announcements; });
        // Quiet: every round begun has announced, every probe has closed, and so it stays.
        const auto quiet = [&] {
            return watch.begins() == announcements && watch.completes() == announcements && watch.openProbes() == 0;
        };
        const auto settle = [&] {
            if (!m_loop.runUntil(quiet, options.deadline)) {
                std::fprintf(stderr, "DBG begins %d completes %d ann %d open %d\n", watch.begins(), watch.completes(), announcements, watch.openProbes());
                return false;
            }
            m_loop.runFor(std::chrono::milliseconds(100));
            std::fprintf(stderr, "DBG2 begins %d completes %d ann %d open %d\n", watch.begins(), watch.completes(), announcements, watch.openProbes());
            return quiet();
        };
        // A start with an interval of decades gives one round at once and then none.
        const auto stopTimer = [&] { checker->start(1e9); };
        const auto timerRounds = [&](int rounds) {
            const int until = announcements + rounds;
            checker->start(options.interval);
            const bool reached = m_loop.runUntil([&] { return announcements >= until; }, options.deadline);
            stopTimer();
            std::fprintf(stderr, "DBG3 reached %d\n", reached);
            return reached && settle();
        };

        bool ok = timerRounds(options.warmupRounds);
        figures.fdsWarm = openDescriptors();
        figures.rssWarmKiB = residentKiB();

        ok = ok && timerRounds(options.timerRounds);
        figures.fdsAfterRounds = openDescriptors();
        figures.rssAfterRoundsKiB = residentKiB();

        const int beforeBurst = announcements;
        for (int i = 0; i < options.burst; ++i)
            m_center.post(ServiceChecker::forceRefreshNotification);
        ok = ok && settle();
        figures.burstAnnouncements = announcements - beforeBurst;
        figures.fdsAfter = openDescriptors();
        figures.rssAfterKiB = residentKiB();

        checker.reset();
        watch.stop();
        figures.finished = ok;
        figures.begins = watch.begins();
        figures.completes = watch.completes();
        figures.announcements = announcements;
        figures.probes = watch.probes();
        figures.openProbes = watch.openProbes();
        figures.lateStates = watch.lateStates();
        figures.orderFaults = watch.orderFaults();
        figures.firstFault = watch.firstFault();
        figures.strayLines = watch.strayLines();
        return figures;
    }

private:
    Config configFor()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "kelvo-soak-XXXXXX").string();
        const fs::path dir = ::mkdtemp(pattern.data());
        std::ofstream(dir / "kelvo.properties")
            << "svc.host=127.0.0.1\nsvc.port=" << m_ready.port() << "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port="
            << m_closed.port() << "\nk3s.pi.host=127.0.0.1\nk3s.pi.port=" << m_hanging.port()
            << "\nk3d.local.host=127.0.0.1\nk3d.local.port=" << m_otherReady.port() << "\n";
        Config config = Config::load(std::nullopt, dir / "kelvo.properties");
        fs::remove_all(dir);
        return config;
    }

    ReadyListener m_ready;
    ReadyListener m_otherReady;
    ClosedPort m_closed;
    HangingListener m_hanging;
    TestMainLoop m_loop;
    NotificationCenter m_center;
};

} // namespace kelvo::test
