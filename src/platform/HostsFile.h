#pragma once

// Which names this machine answers itself: localhost and the names /etc/hosts lists.

#include <string>
#include <string_view>

namespace kelvo::hosts {

// The name as /etc/hosts would list it: without the root's dot.
std::string relativeName(const std::string& host);

// Localhost names are answered on this machine, never by a name server (RFC 6761, 6.3).
bool isLocalhost(std::string_view name);

// Whether the hosts file lists the name, in any case. The system's resolver answers such a name
// from that file when asked for both families at once; asked for a family that the file lacks,
// it would go on to a name server and wait for it.
bool lists(std::string_view name, const char* path = "/etc/hosts");

} // namespace kelvo::hosts
