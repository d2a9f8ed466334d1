#include "base/Config.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace kelvo {
namespace {

namespace fs = std::filesystem;

class ConfigBadInputTest : public testing::Test
{
protected:
    ConfigBadInputTest()
    {
        std::string pattern = (fs::temp_directory_path() / "kelvo-badinput-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        // Traversable by anyone, so that only a file's own mode decides who reads it.
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        m_resource = write("resource.properties", "svc.port=1\n");
    }
    ~ConfigBadInputTest() override { fs::remove_all(m_dir); }

    fs::path write(const std::string& name, const std::string& bytes)
    {
        const auto file = m_dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // The resource file's port, or the user file's when that one is read.
    std::int64_t svcPortWithUserFile(const fs::path& user) { return Config::load(m_resource, user).svcPort(); }

    fs::path m_dir;
    fs::path m_resource;
};

TEST_F(ConfigBadInputTest, AFifoIsSkippedWithoutWaitingForAWriter)
{
    const auto fifo = m_dir / "kelvo.properties";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    auto loading = std::async(std::launch::async, [&] { return svcPortWithUserFile(fifo); });
    if (loading.wait_for(10s) != std::future_status::ready) {
        // Let the blocked reader go (a writer that closes at once gives it end of file).
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "loading waited for a writer on the FIFO";
    }
    EXPECT_EQ(loading.get(), 1);
}

TEST_F(ConfigBadInputTest, FilesThatAreNoPropertiesFileContributeNothing)
{
    const auto oversized = [&](const std::string& name, std::uintmax_t size) {
        // A valid first line, then comment lines up to the size.
        std::string text = "svc.port=2\n";
        const std::string comment = "# " + std::string(76, '-') + "\n";
        while (text.size() + comment.size() <= size)
            text += comment;
        text += std::string(size - text.size() - 1, '#') + "\n";
        return write(name, text);
    };
    const struct
    {
        const char* name;
        fs::path file;
        std::int64_t expected;
    } cases[] = {
        {"a folder", m_dir, 1},
        {"a character device that never ends", "/dev/zero", 1},
        {"50 MB", oversized("50mb.properties", 50u * 1024 * 1024), 1},
        {"one byte over the limit", oversized("over.properties", Config::maxFileSize + 1), 1},
        {"exactly at the limit", oversized("limit.properties", Config::maxFileSize), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(svcPortWithUserFile(c.file), c.expected) << c.name;
}

TEST_F(ConfigBadInputTest, NulBytesAreOrdinaryCharacters)
{
    const auto file = write("nul.properties", "svc.host=ab\0cd\nsvc.port=3\0\n\0k=v\n"s);
    const Config config = Config::load(m_resource, file);
    EXPECT_EQ(config.svcHost(), "ab\0cd"s);
    EXPECT_EQ(config.svcPort(), 443); // "3\0" is no number: the fallback, not the resource's 1
    EXPECT_EQ(config.string("\0k"s, ""), "v");
}

TEST_F(ConfigBadInputTest, AnUnreadableFileIsSkipped)
{
    const auto readable = write("readable.properties", "svc.port=4\n");
    const auto unreadable = write("unreadable.properties", "svc.port=5\n");
    fs::permissions(unreadable, fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(svcPortWithUserFile(readable), 4);
        EXPECT_EQ(svcPortWithUserFile(unreadable), 1);
        return;
    }
    // Root reads any file: look again as an ordinary user, in a forked child.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                std::_Exit(10);
            std::_Exit(svcPortWithUserFile(readable) == 4 && svcPortWithUserFile(unreadable) == 1 ? 0 : 11);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kelvo
