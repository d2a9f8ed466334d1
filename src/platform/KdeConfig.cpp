/*
 * Splits KDE configuration text into grouped entries, with a size-limited file read and a strict
 * number parser beside it. The entries are views into the caller's text, so they last only as long
 * as that text does.
 */
#include "platform/KdeConfig.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace kelvo::kdeConfig {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

void forEachEntry(std::string_view text, const std::function<void(const Entry&)>& entry)
{
    std::string_view group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            const auto close = line.rfind(']');
            // A header without a closing bracket resets the group to empty, so its entries do not
            // fall into the previous group.
            group = close == std::string_view::npos ? std::string_view() : line.substr(1, close - 1);
            continue;
        }
        // The first equals sign splits the line: "a=b=c" gives key "a" and value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || line.starts_with('#'))
            continue;
        entry({group, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))});
    }
}

std::optional<double> number(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "7" parses, while "7px" and empty text give nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > maxFileSize ||
        error)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace kelvo::kdeConfig
