#pragma once

#include <filesystem>
#include <optional>

namespace kelvo::paths {

// The resources folder beside the program: <prefix>/share/kelvostatus when installed,
// resources/ next to the binary in the build tree.
std::optional<std::filesystem::path> resourcesDir();
// A resource by file name, if it exists.
std::optional<std::filesystem::path> resource(const std::string& fileName);
// One of the program's loadable modules by file name, if it exists: in
// <prefix>/lib/kelvostatus/modules when installed, modules/ next to the binary in the build tree.
std::optional<std::filesystem::path> module(const std::string& fileName);
// $XDG_CONFIG_HOME, else ~/.config; nothing when neither gives a folder. Never created.
std::optional<std::filesystem::path> userConfigDir();

} // namespace kelvo::paths
