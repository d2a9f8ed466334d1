#pragma once

// KDE's configuration files as KDE writes them: groups in brackets, nested ones as several
// bracketed names on one line ("[Containments][2]"), then key=value lines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::kdeConfig {

struct Entry
{
    // Between the line's first '[' and last ']': "KDE", "Containments][2".
    std::string_view group;
    std::string_view key;
    std::string_view value;
};

// Each key=value line, trimmed, with the group it lies in.
void forEachEntry(std::string_view text, const std::function<void(const Entry&)>& entry);
std::optional<double> number(std::string_view text);

// Such files are a few kilobytes; a larger one is not read.
constexpr std::uintmax_t maxFileSize = 1024 * 1024;
// Nothing when the file is missing, not a plain file or too large.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace kelvo::kdeConfig
