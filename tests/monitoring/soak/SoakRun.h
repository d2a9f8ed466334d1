#pragma once

// A long run of the checker against ready, refusing and hanging loopback endpoints, at a
// short interval, then a burst of refresh requests; it counts rounds and announcements,
// follows every probe through the log and takes the process's descriptors and memory.
// Shared by the soak test (small) and its benchmark (full size). Needs KELVOSTATUS_DEBUG=1.
//
//   kelvo::test::SoakRun soak;
//   const auto figures = soak.run({.timerRounds = 1000, .burst = 500});
//   figures.orderFaults, figures.begins == figures.announcements, figures.fdsAfter ...

#include "base/Debug.h"
#include "monitoring/ServiceChecker.h"
#include "support/ClosedPort.h"
#include "support/HangingListener.h"
#include "support/ReadyListener.h"
#include "support/TestMainLoop.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
// (4), then finishOnce (6) with the reason of that line, then CANCELLED (5). A READY or
// FAILED may also come late, after the timeout has finished its probe. Probes of one
// endpoint overlap and carry no name of their own, so a late line may be read either way:
// every reading still possible is kept, and a line that fits none is out of order.
// Anything that is no log line is passed on to standard error.
class LogWatch
{
public:
    // With keepMessages, every log line's message is kept as well.
    explicit LogWatch(bool keepMessages = false) : m_keepMessages(keepMessages)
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
        kelvo::Debug::flush();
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
    // The most readings of one endpoint's probes held at once.
    int widestReading() const { return m_widest.load(); }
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
    // Probes of one endpoint by stage: started, decided by timeout, by ready, by failure,
    // and finished (closed ones are no longer counted).
    using Stages = std::array<int, 5>;
    enum { started, byTimeout, byReady, byFailure, finished };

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

        const auto keyAfter = [&](std::string_view open, std::string_view close) {
            return std::string(between(message, open, close));
        };
        // Each step maps one reading of the stages to its possible next readings.
        std::string key;
        std::function<void(const Stages&, std::vector<Stages>&)> step;
        const auto move = [](int from, int to) {
            return [from, to](const Stages& s, std::vector<Stages>& next) {
                if (from >= 0 && s[from] == 0)
                    return;
                Stages t = s;
                if (from >= 0)
                    --t[from];
                if (to >= 0)
                    ++t[to];
                next.push_back(t);
            };
        };
        const auto decidedOrLate = [](int to) {
            return [to](const Stages& s, std::vector<Stages>& next) {
                if (s[started] > 0) {
                    Stages t = s;
                    --t[started], ++t[to];
                    next.push_back(t);
                }
                if (s[finished] > 0)
                    next.push_back(s);
            };
        };
        if (message.starts_with("tcpPing: attempting ")) {
            key = keyAfter("attempting ", " timeout="), step = move(-1, started);
            ++m_probes;
        } else if (message.starts_with("tcpPing: timeout reached for ")) {
            key = keyAfter("reached for ", "; cancelling"), step = move(started, byTimeout);
        } else if (message.starts_with("tcpPing: READY ")) {
            key = keyAfter("READY ", " in "), step = decidedOrLate(byReady);
        } else if (message.starts_with("tcpPing: FAILED ")) {
            key = keyAfter("FAILED ", " \u2014 "), step = decidedOrLate(byFailure);
        } else if (message.starts_with("tcpPing: finishOnce(")) {
            key = keyAfter("finishOnce(", ") reason=");
            const auto reason = message.substr(message.find(") reason=") + 9);
            if (reason.starts_with("timeout "))
                step = move(byTimeout, finished);
            else if (reason.starts_with("ready "))
                step = move(byReady, finished);
            else if (reason.starts_with("failed "))
                step = move(byFailure, finished);
            else if (reason.starts_with("cancelled-before-finish "))
                step = move(started, -1);
        } else if (message.starts_with("tcpPing: CANCELLED ")) {
            key = keyAfter("CANCELLED ", " after finish"), step = move(finished, -1);
        }
        if (key.empty() || !step) {
            fault(message);
            return;
        }

        std::lock_guard lock(m_stagesMutex);
        auto& readings = m_readings.try_emplace(key, std::vector<Stages>{Stages{}}).first->second;
        std::vector<Stages> next;
        for (const auto& reading : readings)
            step(reading, next);
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        if (next.empty()) {
            fault(message);
            return;
        }
        const int before = open(readings.front());
        readings = std::move(next);
        m_open += open(readings.front()) - before;
        m_widest = std::max<int>(m_widest, static_cast<int>(readings.size()));
    }

    // Every reading of an endpoint counts the same probes as open.
    static int open(const Stages& s) { return s[started] + s[byTimeout] + s[byReady] + s[byFailure] + s[finished]; }

    const bool m_keepMessages;
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    std::thread m_reader;
    std::atomic<int> m_begins{0}, m_completes{0}, m_open{0}, m_probes{0}, m_faults{0}, m_stray{0};
    std::atomic<long> m_lines{0};
    mutable std::mutex m_mutex;
    std::string m_firstFault;
    std::vector<std::string> m_messages;
    std::mutex m_stagesMutex;
    std::map<std::string, std::vector<Stages>> m_readings;
    std::atomic<int> m_widest{0};
};

class SoakRun
{
public:
    struct Options
    {
        int warmupRounds = 50;
        int timerRounds = 1000;
        double interval = 0.003;                   // seconds between timer rounds; rounds overlap
        double probeTimeout = 0.03;                // what the hanging endpoint costs a round
        int warmupBurst = 0;                       // refresh requests at the end of the warm-up
        int burst = 500;                           // refresh requests, posted back to back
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
        int widestReading = 0;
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
        // Quiet: at least this many rounds have begun, each has announced, every probe has
        // closed, and so it stays for a while.
        const auto settle = [&](int rounds) {
            const auto quiet = [&] {
                return watch.begins() >= rounds && watch.begins() == announcements &&
                       watch.completes() == announcements && watch.openProbes() == 0;
            };
            if (!m_loop.runUntil(quiet, options.deadline))
                return false;
            m_loop.runFor(std::chrono::milliseconds(100));
            return quiet();
        };
        const auto timerRounds = [&](int rounds) {
            const int until = announcements + rounds;
            checker->start(options.interval);
            const bool reached = m_loop.runUntil([&] { return announcements >= until; }, options.deadline);
            // Counted before the restart: its round may begin before a later read.
            const int begun = watch.begins();
            // An interval of decades: one more round at once, then none.
            checker->start(1e9);
            return reached && settle(begun + 1);
        };

        const auto burst = [&](int requests) {
            const int before = announcements;
            for (int i = 0; i < requests; ++i)
                m_center.post(ServiceChecker::forceRefreshNotification);
            return settle(before + requests);
        };

        bool ok = timerRounds(options.warmupRounds) && burst(options.warmupBurst);
        figures.fdsWarm = openDescriptors();
        figures.rssWarmKiB = residentKiB();

        ok = ok && timerRounds(options.timerRounds);
        figures.fdsAfterRounds = openDescriptors();
        figures.rssAfterRoundsKiB = residentKiB();

        const int beforeBurst = announcements;
        ok = ok && burst(options.burst);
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
        figures.widestReading = watch.widestReading();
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
            << "svc.host=127.0.0.1\nsvc.port=" << m_ready.port()
            << "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" << m_closed.port()
            << "\nk3s.pi.host=127.0.0.1\nk3s.pi.port=" << m_hanging.port()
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
