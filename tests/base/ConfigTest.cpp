/*
 * Tests Config from the bottom up: splitting text into properties, reading integers, laying a
 * resource file and a user file over the built-in values, the shared instance, and the opt-in
 * flags. Most cases sit in tables, and a failure prints the case's name or text. The two parsers
 * are fed strings directly, while the later tests write real files into a temporary folder and
 * load them from there.
 */
#include "base/Config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test or one table case, removed with all its contents when the object
// goes out of scope. Paths handed out by write() are good only as long as the object lives.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so it needs a modifiable buffer and
        // not the constant literal.
        std::string pattern = (fs::temp_directory_path() / "kelvo-config-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path write(const std::string& relative, const std::string& bytes) const
    {
        const auto file = m_path / relative;
        fs::create_directories(file.parent_path());
        // Binary mode keeps the bytes as given. The unnamed stream is destroyed at the end of this
        // statement, so the file is written out and closed before its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(Config, ParsesPropertiesLineByLine)
{
    using P = Config::Properties;
    const struct
    {
        const char* name;
        std::string text;
        P expected;
    } cases[] = {
        {"blanks around key and value", " \tsvc.host \t=  a.example  \n", {{"svc.host", "a.example"}}},
        {"comment after leading blanks", "   # svc.host=x\n#k=v", {}},
        {"empty key and no equals skipped", "=value\nno equals here\n  = v", {}},
        {"first equals splits", "k=a=b", {{"k", "a=b"}}},
        {"later line wins", "k=1\nk=2", {{"k", "2"}}},
        {"no other comment forms", "!a=1\n;b=2\nc=v # kept", {{"!a", "1"}, {";b", "2"}, {"c", "v # kept"}}},
        {"quotes kept", "k=\"q\"", {{"k", "\"q\""}}},
        {"empty value", "svc.host=", {{"svc.host", ""}}},
        {"keys keep their case", "SVC.HOST=x\nsvc.host=y", {{"SVC.HOST", "x"}, {"svc.host", "y"}}},
        {"every newline character splits",
         "a=1\r\nb=2\rc=3\vd=4\fe=5\u0085f=6\u2028g=7\u2029h=8",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}, {"g", "7"}, {"h", "8"}}},
        {"space separators trimmed", "\u00A0\u3000k\u2003=\u202Fv w\u205F\t", {{"k", "v w"}}},
        {"other characters not trimmed", "\u200Bk=v\u200B", {{"\u200Bk", "v\u200B"}}},
        {"invalid byte drops the file", "a=1\n\xFF\nb=2", {}},
        {"overlong form drops the file", "a=\xC0\xAF", {}},
        {"surrogate drops the file", "a=\xED\xA0\x80", {}},
        {"truncated sequence drops the file", "a=\xE2\x82", {}},
        {"empty file", "", {}},
        {"leading byte-order mark skipped", "\uFEFFsvc.port=1\nk=v", {{"svc.port", "1"}, {"k", "v"}}},
        {"only one leading mark skipped", "\uFEFF\uFEFFa=1", {{"\uFEFFa", "1"}}},
        {"a mark elsewhere is an ordinary character",
         "a=1\n\uFEFFb=2\nc=\uFEFF",
         {{"a", "1"}, {"\uFEFFb", "2"}, {"c", "\uFEFF"}}},
        {"a mark alone", "\uFEFF", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Config::parseProperties(c.text), c.expected) << c.name;
}

TEST(Config, ParsesIntegersStrictly)
{
    // Blanks are refused here, though "k3s.quokka.port =  7443 " loads as 7443 further down:
    // parseProperties has trimmed the value by then. The two pairs around INT64_MAX and INT64_MIN
    // pin the range to the exact last value that is accepted.
    const struct
    {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"443", 443},
        {"+443", 443},
        {"-5", -5},
        {"007", 7},
        {"70000", 70000},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1.0", std::nullopt},
        {"0x1F", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"\u0663", std::nullopt}, // a digit, but not ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(Config::parseInteger(c.text), c.expected) << '"' << c.text << '"';
}

// The host and port values of a Config gathered into one comparable value, so that a case also
// notices a change in a field it did not mean to touch.
struct Endpoints
{
    std::string svcHost;
    std::int64_t svcPort;
    std::string quokkaHost;
    std::int64_t quokkaPort;
    std::string piHost;
    std::int64_t piPort;
    std::string localHost;
    std::int64_t localPort;
    bool operator==(const Endpoints&) const = default;
};

// GoogleTest uses this to print both sides when a comparison fails; without it the message would
// show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Endpoints& e)
{
    return out << e.svcHost << ':' << e.svcPort << ' ' << e.quokkaHost << ':' << e.quokkaPort << ' ' << e.piHost << ':'
               << e.piPort << ' ' << e.localHost << ':' << e.localPort;
}

Endpoints endpointsOf(const Config& config)
{
    return {config.svcHost(), config.svcPort(), config.quokkaHost(), config.quokkaPort(),
            config.piHost(),  config.piPort(),  config.localHost(),  config.localPort()};
}

// Written out instead of being read from an empty Config, so that a changed built-in value makes
// the "no files" case fail.
const Endpoints defaults{"svc.home.arpa", 443, "quokka.home.arpa", 6443, "pi.home.arpa", 6443, "localhost", 6443};

// Changes a copy of the defaults, so a case names only the fields that differ and the other cases
// are not affected.
Endpoints with(std::function<void(Endpoints&)> change)
{
    Endpoints e = defaults;
    change(e);
    return e;
}

TEST(Config, LayersDefaultsResourceAndUserFile)
{
    // For a layer, nullopt means that no file is written and no path is passed. In the third case
    // svc.port is 2 from the user file, which beats the resource's 1, the pi host is "pi.lan" from
    // the resource, and the other six values stay at their defaults.
    const struct
    {
        const char* name;
        std::optional<std::string> resource;
        std::optional<std::string> user;
        Endpoints expected;
    } cases[] = {
        {"no files", std::nullopt, std::nullopt, defaults},
        {"user file changes one port", std::nullopt, "svc.port=8443\n", with([](auto& e) { e.svcPort = 8443; })},
        {"user wins over resource, resource over defaults", "svc.port=1\nk3s.pi.host=pi.lan\n", "svc.port=2",
         with([](auto& e) { e.svcPort = 2, e.piHost = "pi.lan"; })},
        {"empty host value is kept", std::nullopt, "svc.host=", with([](auto& e) { e.svcHost = ""; })},
        {"port with blanks around it", std::nullopt, "k3s.quokka.port =  7443 ",
         with([](auto& e) { e.quokkaPort = 7443; })},
        {"bad ports fall back", std::nullopt, "svc.port=44a\nk3s.quokka.port=0x10\nk3s.pi.port=-\nk3d.local.port=1.5",
         defaults},
        {"too many digits are out of range, not absent", std::nullopt,
         "svc.port=99999999999999999999\nk3d.local.port=-99999999999999999999", with([](auto& e) {
             // Twenty nines do not fit into 64 bits, and the port becomes the nearest limit.
             // parseInteger alone gives nullopt for such text, as it does for "44a", so the port's
             // reader has to tell out of range from malformed: only the latter falls back to the
             // default.
             e.svcPort = std::numeric_limits<std::int64_t>::max(), e.localPort = std::numeric_limits<std::int64_t>::min();
         })},
        {"negative and large ports pass through", std::nullopt, "svc.port=-5\nk3d.local.port=70000",
         with([](auto& e) { e.svcPort = -5, e.localPort = 70000; })},
        {"invalid UTF-8 user file contributes nothing", "svc.port=1", "svc.port=2\nk3s.pi.host=\xFF",
         with([](auto& e) { e.svcPort = 1; })},
        {"keys differ by case", std::nullopt, "SVC.HOST=other", defaults},
        {"resource's own values stay", "k3d.local.host=127.0.0.1\nk3d.local.port=16443", "svc.port=1",
         with([](auto& e) { e.svcPort = 1, e.localHost = "127.0.0.1", e.localPort = 16443; })},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that no file of an earlier case can be picked up by a
        // later one.
        TempDir dir;
        std::optional<fs::path> resource, user;
        if (c.resource)
            resource = dir.write("resources/kelvo.properties", *c.resource);
        if (c.user)
            user = dir.write("config/KelvoStatus/kelvo.properties", *c.user);
        EXPECT_EQ(endpointsOf(Config::load(resource, user)), c.expected) << c.name;
    }
    // Missing files and a folder in place of a file are no layer at all.
    TempDir dir;
    EXPECT_EQ(endpointsOf(Config::load(dir.path() / "missing", dir.path())), defaults);
    EXPECT_TRUE(Config::loadProperties(dir.path() / "missing").empty());
}

// Every path under the folder with its size and contents, to see that reading changed nothing.
std::map<fs::path, std::string> snapshot(const fs::path& dir)
{
    // A map is sorted by path, so two snapshots compare equal whatever order the directory
    // iterator used. Folders get an entry too, which makes a newly created empty folder show up.
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string contents = "folder";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            contents.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Paths are stored relative to the folder, so an entry does not depend on its random name.
        entries.emplace(entry.path().lexically_relative(dir), contents);
    }
    return entries;
}

TEST(Config, SharedReadsTheUserFileUnderXdgConfigHome)
{
    TempDir config;
    config.write("KelvoStatus/kelvo.properties", "k3s.pi.port=16443\n");
    TempDir home; // ~/.config is not looked at while XDG_CONFIG_HOME is set, nor created
    // Both variables have to be set before shared() is called, as the location of the user file
    // comes from them and later calls return the same object.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    const auto before = snapshot(config.path());

    const Config& shared = Config::shared();
    EXPECT_EQ(&shared, &Config::shared());
    EXPECT_EQ(shared.piPort(), 16443);
    EXPECT_EQ(shared.svcHost(), "svc.home.arpa"); // the shipped resource file changes nothing
    EXPECT_EQ(snapshot(config.path()), before);
    EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(Config, OptInFlagsAreOffUnlessTheValueSaysTrue)
{
    // The texts are whole lines of a properties file, so the parser's rules apply as well: "notify
    // = TRUE " counts because blanks are trimmed and the value's case is ignored, while
    // "Notify=true" is a different key. Besides "true", the values "yes" and "1" switch a flag on;
    // "on" does not.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},          {"notify=true", true}, {"notify = TRUE ", true},
        {"notify=yes", true}, {"notify=1", true},    {"notify=false", false},
        {"notify=on", false}, {"notify=", false},    {"Notify=true", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Config config = Config::load(std::nullopt, dir.write("kelvo.properties", c.text));
        EXPECT_EQ(config.flag(Config::notifyKey), c.expected) << c.text;
        // No case mentions this key, so it must stay off even where notify is on.
        EXPECT_FALSE(config.flag(Config::trayTintKey)) << c.text;
    }
}

} // namespace
} // namespace kelvo
