/*
 * Builds the settings in layers and answers typed questions about them. Loading starts from the
 * built-in defaults and merges the resource file and then the user's file over them, so the later
 * layer wins key by key. Each file is read whole within a size limit, checked as UTF-8 and only
 * then split into lines, keys and values; a file that fails a check adds nothing. Values stay as
 * text in one map, and numbers, bracketed hosts and flags are interpreted when they are asked for.
 */
#include "base/Config.h"

#include "base/Debug.h"
#include "base/Format.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace kelvo {

namespace {

// Used twice: as the bottom layer in the constructor and as the fallback in the host getters.
constexpr const char* defaultSvcHost = "svc.home.arpa";
constexpr const char* defaultQuokkaHost = "quokka.home.arpa";
constexpr const char* defaultPiHost = "pi.home.arpa";
constexpr const char* defaultLocalHost = "localhost";

// Decodes the UTF-8 sequence at text[pos]; length 0 when it is not valid (overlong forms,
// surrogates and values above U+10FFFF included).
char32_t decodeAt(std::string_view text, size_t pos, size_t& length)
{
    // Zero until the whole sequence has passed. Callers must test the length and not the result,
    // since a valid U+0000 also returns 0, but with length 1.
    length = 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // The lead byte gives the sequence's length, its top bits and the smallest value that needs
    // that length. E2 82 AC starts with value 2, which becomes 0x82 and then 0x20AC.
    size_t count;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        count = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (pos + count > text.size())
        return 0;
    for (size_t i = 1; i < count; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    length = count;
    return value;
}

bool isValidUtf8(std::string_view text)
{
    for (size_t pos = 0, length = 0; pos < text.size(); pos += length) {
        decodeAt(text, pos, length);
        // Must return here, as a length of 0 would keep the loop at the same position forever.
        if (length == 0)
            return false;
    }
    return true;
}

// CR LF counts as two line ends with an empty line between them, which the parser skips.
bool isNewline(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab and the space separators (general category Zs).
bool isBlank(char32_t c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The start of the code point that ends just before pos (valid UTF-8 assumed).
size_t previousStart(std::string_view text, size_t pos)
{
    // Continuation bytes have the form 10xxxxxx, so this steps back to the first byte that has
    // not. pos must be above 0.
    do {
        --pos;
    } while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80);
    return pos;
}

// Strips whole code points from both ends, so a multi-byte blank is never cut in half. The result
// is a view into text, empty when everything is stripped.
template <typename Predicate> std::string_view trim(std::string_view text, Predicate strip)
{
    size_t begin = 0;
    size_t length = 0;
    while (begin < text.size() && strip(decodeAt(text, begin, length)))
        begin += length;
    size_t end = text.size();
    while (end > begin) {
        const size_t start = previousStart(text, end);
        if (!strip(decodeAt(text, start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Needs valid UTF-8: at a bad byte the decoded length is 0 and the loop would not advance. The
// lines are views into text and live no longer than it.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t lineStart = 0;
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); pos += length) {
        if (isNewline(decodeAt(text, pos, length))) {
            lines.push_back(text.substr(lineStart, pos - lineStart));
            lineStart = pos + length;
        }
    }
    // The rest after the last line end, so a final line without one is kept; empty text gives one
    // empty line.
    lines.push_back(text.substr(lineStart));
    return lines;
}

} // namespace

Config::Config()
    : m_props{
          {svcHostKey, defaultSvcHost},     {svcPortKey, "443"},        {quokkaHostKey, defaultQuokkaHost},
          {quokkaPortKey, "6443"},          {piHostKey, defaultPiHost}, {piPortKey, "6443"},
          {localHostKey, defaultLocalHost}, {localPortKey, "6443"},
      }
{
}

const Config& Config::shared()
{
    // Never destroyed: the checker's thread may still read it while exit() runs.
    static const Config* config = [] {
        std::optional<std::filesystem::path> userFile;
        // Without a user config folder userFile stays empty and load skips that layer.
        if (auto dir = paths::userConfigDir())
            userFile = *dir / "KelvoStatus" / "kelvo.properties";
        return new Config(load(paths::resource("kelvo.properties"), userFile));
    }();
    return *config;
}

Config Config::load(const std::optional<std::filesystem::path>& resourceFile,
                    const std::optional<std::filesystem::path>& userFile)
{
    Config config;
    // The order is the precedence: the user's file comes last and overrides the resource file.
    // symlink_status does not follow links, so a dangling link counts as present and its failure
    // to open is logged.
    for (const auto& file : {resourceFile, userFile}) {
        // An absent file is no layer, silently; anything else that is there is read or told.
        std::error_code error;
        if (file && std::filesystem::symlink_status(*file, error).type() != std::filesystem::file_type::not_found &&
            !error)
            config.merge(loadProperties(*file));
    }
    return config;
}

namespace {

void skipped(const std::filesystem::path& file, const std::string& why)
{
    dlog([&] { return "Config: skipping " + printable(file.string()) + ": " + why + "; its settings are not used"; });
}

// The symbolic name, such as EACCES, or the plain number when the C library knows no name for it.
std::string errnoName(int error)
{
    const char* name = ::strerrorname_np(error);
    return name ? name : std::to_string(error);
}

} // namespace

Config::Properties Config::loadProperties(const std::filesystem::path& file)
{
    // Non-blocking, so that a FIFO does not wait for a writer; then only a regular file of a
    // sane size is read (a FIFO, a folder or a device is no properties file).
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        skipped(file, "cannot be opened (" + errnoName(errno) + ")");
        return {};
    }
    struct stat info = {};
    // Asks the open descriptor and not the path, so the file checked is the one that is read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        skipped(file, "not a regular file");
        return {};
    }
    const std::string tooLarge = "larger than " + std::to_string(maxFileSize / (1024 * 1024)) + " MiB";
    if (static_cast<std::uintmax_t>(info.st_size) > maxFileSize) {
        ::close(fd);
        skipped(file, tooLarge);
        return {};
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[4096];
    ssize_t count = 0;
    // A file that grows past the limit while it is read counts as too large as well.
    while (bytes.size() <= maxFileSize &&
           ((count = ::read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
        // A read interrupted by a signal gives -1 with EINTR; nothing is appended and the loop
        // tries again.
        if (count > 0)
            bytes.append(buffer, static_cast<size_t>(count));
    }
    // Saved first, because close may overwrite errno.
    const int readError = errno;
    ::close(fd);
    // A read error makes the file unreadable as a whole.
    if (count < 0) {
        skipped(file, "cannot be read (" + errnoName(readError) + ")");
        return {};
    }
    if (bytes.size() > maxFileSize) {
        skipped(file, tooLarge);
        return {};
    }
    // parseProperties makes the same check but returns an empty map without a word; checking here
    // puts the reason in the log.
    if (!isValidUtf8(bytes)) {
        skipped(file, "not valid UTF-8");
        return {};
    }
    return parseProperties(bytes);
}

Config::Properties Config::parseProperties(std::string_view text)
{
    if (!isValidUtf8(text))
        return {};
    // Editors that save UTF-8 with a byte-order mark put one U+FEFF before the first key.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    Properties props;
    for (const auto rawLine : splitLines(text)) {
        const auto line = trim(rawLine, [](char32_t c) { return isBlank(c) || isNewline(c); });
        // A # starts a comment only at the front of a line; in "svc.port=443 # x" it stays part of
        // the value.
        if (line.empty() || line.front() == '#')
            continue;
        // The first equals sign divides the line, so "a=b=c" gives key a and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto key = trim(line.substr(0, equals), isBlank);
        const auto value = trim(line.substr(equals + 1), isBlank);
        if (key.empty())
            continue;
        // The last of several equal keys wins. An empty value is stored too, and later replaces
        // the value of a lower layer.
        props.insert_or_assign(std::string(key), std::string(value));
    }
    return props;
}

namespace {

// Optional single sign, then one ASCII digit or more.
bool isIntegerText(std::string_view text)
{
    // A lone sign fails: its digits would start at 1, which is not below the length 1.
    const size_t digitsStart = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    return digitsStart < text.size() &&
           std::all_of(text.begin() + digitsStart, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::int64_t> Config::parseInteger(std::string_view text)
{
    if (!isIntegerText(text))
        return std::nullopt;
    // from_chars takes the minus sign itself, so the most negative value parses too.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    std::int64_t value = 0;
    // from_chars accepts no plus sign, which is why it was stepped over above. Overflow shows up
    // as an error code and gives nothing.
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool Config::isPossibleHost(std::string_view host)
{
    // Bytes from 0x80 up pass, so names with non-ASCII letters are accepted.
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// The fallback stands in only for an absent key; a key with an empty value returns the empty text.
std::string Config::string(const std::string& key, const std::string& fallback) const
{
    const auto found = m_props.find(key);
    return found == m_props.end() ? fallback : found->second;
}

std::int64_t Config::integer(const std::string& key, std::int64_t fallback) const
{
    const std::string text = string(key, "");
    if (const auto value = parseInteger(text))
        return *value;
    // Integer text that did not parse has overflowed, so its sign picks the limit: 20 nines give
    // the largest value. Anything else, such as "443x", gives the fallback.
    if (isIntegerText(text))
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    return fallback;
}

std::string Config::host(const std::string& key, const std::string& fallback) const
{
    const std::string value = string(key, fallback);
    // "[::1]" becomes "::1". Without a colon inside, the brackets stay, as in "[name]".
    if (value.size() > 2 && value.front() == '[' && value.back() == ']' && value.find(':') != std::string::npos)
        return value.substr(1, value.size() - 2);
    return value;
}

// Keys that other lacks keep their value, so a file may set just one endpoint.
void Config::merge(const Properties& other)
{
    for (const auto& [key, value] : other)
        m_props.insert_or_assign(key, value);
}

std::string Config::svcHost() const
{
    return host(svcHostKey, defaultSvcHost);
}
std::int64_t Config::svcPort() const
{
    // The fallback covers text that is no number; 70000 is returned as it stands, since no port
    // range is applied here.
    return integer(svcPortKey, 443);
}
std::string Config::quokkaHost() const
{
    return host(quokkaHostKey, defaultQuokkaHost);
}
std::int64_t Config::quokkaPort() const
{
    return integer(quokkaPortKey, 6443);
}
std::string Config::piHost() const
{
    return host(piHostKey, defaultPiHost);
}
std::int64_t Config::piPort() const
{
    return integer(piPortKey, 6443);
}
std::string Config::localHost() const
{
    return host(localHostKey, defaultLocalHost);
}
std::int64_t Config::localPort() const
{
    return integer(localPortKey, 6443);
}

bool Config::flag(const std::string& key) const
{
    // Shares its reading of "true", "yes" and "1" with the debug variable; an absent key reads as
    // empty text and so as off.
    return Debug::enabledByValue(string(key, "").c_str());
}

bool Config::lampSymbols() const
{
    return flag(lampSymbolsKey);
}

} // namespace kelvo
