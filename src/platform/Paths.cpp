/*
 * Locates the program's resources and modules relative to its own executable, and the user's
 * configuration folder from the environment. Each step passes an empty optional on when it finds
 * nothing, and file system checks take an error code, so a missing or unreadable path is reported
 * as absent and not thrown.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <system_error>

namespace kelvo::paths {

namespace {

std::optional<std::filesystem::path> executableDir()
{
    std::error_code error;
    // The link names the running binary itself, so the result depends on neither the working
    // directory nor argv[0].
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return exe.parent_path();
}

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// XDG base directories must be absolute; anything else is ignored.
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

// The folder beside the program: <name> next to the binary in the build tree, else the one
// <prefix>/<installed> when installed.
std::optional<std::filesystem::path> besideProgram(const char* name, const std::filesystem::path& installed)
{
    const auto dir = executableDir();
    if (!dir)
        return std::nullopt;
    // The order matters: a folder next to the binary wins over the installed one. For a binary in
    // /opt/k/bin and an installed path of share/x, the second candidate is /opt/k/bin/../share/x,
    // returned as /opt/k/share/x. An absolute installed path would replace the prefix altogether.
    for (const auto& candidate : {*dir / name, *dir / ".." / installed}) {
        if (isDirectory(candidate))
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> fileIn(const std::optional<std::filesystem::path>& dir,
                                            const std::string& fileName)
{
    if (!dir)
        return std::nullopt;
    auto path = *dir / fileName;
    std::error_code error;
    // Follows symbolic links, so a link to a regular file counts, while a folder of that name does
    // not.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::filesystem::path> resourcesDir()
{
    return besideProgram("resources", std::filesystem::path(KELVO_INSTALL_DATADIR) / "kelvostatus");
}

std::optional<std::filesystem::path> resource(const std::string& fileName)
{
    return fileIn(resourcesDir(), fileName);
}

std::optional<std::filesystem::path> module(const std::string& fileName)
{
    const auto installed = std::filesystem::path(KELVO_INSTALL_LIBDIR) / "kelvostatus" / "modules";
    return fileIn(besideProgram("modules", installed), fileName);
}

std::optional<std::filesystem::path> userConfigDir()
{
    // A relative or empty XDG_CONFIG_HOME counts as unset and falls through to HOME.
    if (auto dir = absoluteFromEnvironment("XDG_CONFIG_HOME"))
        return dir;
    if (auto home = absoluteFromEnvironment("HOME"))
        return *home / ".config";
    return std::nullopt;
}

} // namespace kelvo::paths
