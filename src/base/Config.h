#pragma once

// The four endpoints: built-in defaults, then the resource file kelvo.properties, then the
// user's KelvoStatus/kelvo.properties. Read once, never written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvo {

class Config
{
public:
    using Properties = std::unordered_map<std::string, std::string>;

    static constexpr const char* svcHostKey = "svc.host";
    static constexpr const char* svcPortKey = "svc.port";
    static constexpr const char* quokkaHostKey = "k3s.quokka.host";
    static constexpr const char* quokkaPortKey = "k3s.quokka.port";
    static constexpr const char* piHostKey = "k3s.pi.host";
    static constexpr const char* piPortKey = "k3s.pi.port";
    static constexpr const char* localHostKey = "k3d.local.host";
    static constexpr const char* localPortKey = "k3d.local.port";

    // Built once, thread-safely, from the resources folder and the user's config folder.
    static const Config& shared();
    // The same layering from explicit files; an absent path skips its layer.
    static Config load(const std::optional<std::filesystem::path>& resourceFile,
                       const std::optional<std::filesystem::path>& userFile);
    // A larger file is not read at all, as if it were unreadable: eight settings take a few
    // hundred bytes, and whatever is read stays in memory for the life of the process.
    static constexpr std::uintmax_t maxFileSize = 1024 * 1024;

    // One file: empty when it cannot be read, is not a regular file, is larger than
    // maxFileSize or is not valid UTF-8.
    static Properties loadProperties(const std::filesystem::path& file);
    static Properties parseProperties(std::string_view text);
    // Optional single sign, then ASCII digits only; nothing on overflow or anything else.
    static std::optional<std::int64_t> parseInteger(std::string_view text);
    // Whether the value could name a host at all: not empty, no blank or control character.
    static bool isPossibleHost(std::string_view host);

    std::string string(const std::string& key, const std::string& fallback) const;
    // A number too long for 64 bits still counts, as the largest (or smallest) one: it is out
    // of any range, not absent.
    std::int64_t integer(const std::string& key, std::int64_t fallback) const;
    // A host as users copy it from URLs: an IPv6 literal in brackets is the address inside.
    std::string host(const std::string& key, const std::string& fallback) const;

    std::string svcHost() const;
    std::int64_t svcPort() const;
    std::string quokkaHost() const;
    std::int64_t quokkaPort() const;
    std::string piHost() const;
    std::int64_t piPort() const;
    std::string localHost() const;
    std::int64_t localPort() const;

    // Opt-in features, off unless the key says "true" (or yes or 1, in any letter case).
    static constexpr const char* notifyKey = "notify";
    static constexpr const char* trayTintKey = "tray.tint";
    bool flag(const std::string& key) const;
    // "lamps.symbols": marks inside the lamps whatever the desktop's contrast.
    static constexpr const char* lampSymbolsKey = "lamps.symbols";
    bool lampSymbols() const;

private:
    Config();
    void merge(const Properties& other);

    Properties m_props;
};

} // namespace kelvo
