/*
 * Matches host names against localhost and the entries of a hosts file, folding ASCII letters
 * alone, whatever the locale. The file is read afresh on each lookup, so edits count at once, and
 * one that cannot be opened lists nothing.
 */
#include "platform/HostsFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kelvo::hosts {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::string relativeName(const std::string& host)
{
    return host.ends_with('.') ? host.substr(0, host.size() - 1) : host;
}

bool isLocalhost(std::string_view name)
{
    return equalsIgnoringCase(name, "localhost");
}

bool lists(std::string_view name, const char* path)
{
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string field;
        fields >> field; // the address
        while (fields >> field)
            if (equalsIgnoringCase(field, name))
                return true;
    }
    return false;
}

} // namespace kelvo::hosts
