#include "windows/ProgramIcon.h"

#include "platform/Paths.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvo {

QIcon programIcon()
{
    // kelvostatus-<size>.png, drawn from the SVG when the program was built.
    QIcon icon;
    const auto dir = paths::resourcesDir();
    if (!dir)
        return icon;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*dir, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "kelvostatus-";
        constexpr std::string_view suffix = ".png";
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        int size = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size() - suffix.size();
        if (const auto [end, failure] = std::from_chars(first, last, size); failure == std::errc() && end == last && size > 0)
            icon.addFile(QString::fromStdString(entry.path().string()), QSize(size, size));
    }
    return icon;
}

} // namespace kelvo
