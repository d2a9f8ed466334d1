/*
 * Holds the entry point of the overlay tests and the helpers they share. main switches the log on
 * and routes main-queue work through Qt's event loop; LogCapture then diverts standard output into
 * a temporary file and hands the log lines back as bare messages. configWith builds a Config by
 * way of a real file, so the tests go through the normal loading code.
 */
#include "OverlayTestSupport.h"

#include "base/Debug.h"

#include "platform/MainQueue.h"

#include <QApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace kelvo::test {

LogCapture::LogCapture()
{
    // Text buffered so far is pushed to the old output first, or it would turn up in the capture.
    kelvo::Debug::flush();
    std::fflush(stdout);
    m_file = std::tmpfile();
    m_saved = dup(1);
    // Swapping descriptor 1 itself also catches writes that bypass the stdout stream; m_saved
    // keeps the old target for the destructor.
    dup2(fileno(m_file), 1);
}

LogCapture::~LogCapture()
{
    if (m_saved >= 0) {
        // Pending log lines must reach the temporary file before descriptor 1 points back to the
        // real output.
        kelvo::Debug::flush();
        dup2(m_saved, 1);
        close(m_saved);
    }
    if (m_file)
        std::fclose(m_file);
}

std::vector<std::string> LogCapture::messages()
{
    kelvo::Debug::flush();
    std::string text;
    // Reading starts from the beginning on each call, so a later call returns the earlier messages
    // again. Descriptor 1 shares this file offset, and reading to the end puts it back where new
    // lines belong.
    std::rewind(m_file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
        text.append(buffer, n);
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::string prefix = "[KelvoStatus] ";
        if (line.rfind(prefix, 0) == 0) {
            // The field after the prefix is dropped: "[KelvoStatus] abc Overlay window ordered
            // front" gives "Overlay window ordered front". A line with no blank after that field
            // gives an empty message and is skipped.
            const size_t blank = line.find(' ', prefix.size());
            const std::string message = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (!message.empty() && message.rfind("ServiceChecker: ", 0) != 0 && message.rfind("tcpPing: ", 0) != 0)
                out.push_back(message);
        }
        start = end + 1;
    }
    return out;
}

Config configWith(const std::string& svcHost, std::int64_t svcPort, const std::string& quokkaHost,
                  std::int64_t quokkaPort, const std::string& piHost, std::int64_t piPort, const std::string& localHost,
                  std::int64_t localPort)
{
    // mkstemp replaces the X's in place, so this must be a writable array, and it holds the real
    // path afterwards.
    char pattern[] = "/tmp/kelvo-overlay-config.XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    {
        // The inner block closes the stream, so the text is in the file before load reads it.
        std::ofstream out(pattern);
        out << "svc.host=" << svcHost << "\nsvc.port=" << svcPort << "\nk3s.quokka.host=" << quokkaHost
            << "\nk3s.quokka.port=" << quokkaPort << "\nk3s.pi.host=" << piHost << "\nk3s.pi.port=" << piPort
            << "\nk3d.local.host=" << localHost << "\nk3d.local.port=" << localPort << "\n";
    }
    Config config = Config::load(std::filesystem::path(pattern), std::nullopt);
    std::filesystem::remove(pattern);
    return config;
}

} // namespace kelvo::test

int main(int argc, char** argv)
{
    // Widget tests never need a display; the log is on so that its lines can be checked.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("KELVOSTATUS_DEBUG", "1", 1);
    // Both variables are set by now because Qt chooses its platform plugin while the application
    // object is constructed.
    QApplication app(argc, argv);
    // A queued call runs in a later pass of the event loop, so a test has to process events before
    // it sees the effect of such work.
    kelvo::MainQueue::shared().setBackend(
        [](kelvo::Work work) { QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection); });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
