#pragma once

// The three rows of the application's status panel as plain data: lamp colour and text.

#include "monitoring/Lights.h"
#include "monitoring/ServiceChecker.h"

#include <cstdint>
#include <string>

namespace kelvo {

class Config;

// The configured addresses that the row texts name.
struct RowAddresses
{
    std::string svcHost;
    std::int64_t svcPort = 0;
    std::string quokkaHost;
    std::string piHost;
    std::string localHost;
    std::int64_t localPort = 0;

    static RowAddresses from(const Config& config);
};

struct StatusRow
{
    Light light = Light::red;
    std::string text;
};

struct StatusRows
{
    StatusRow svc;
    StatusRow k3s;
    StatusRow local;
};

// "svc: host:port ✓ (3 ms)", "k3s: quokka ✓, pi ✗", "local: host:port ✗ " (no latency measured).
StatusRows statusRows(const StatusSnapshot& status, const RowAddresses& addresses);

} // namespace kelvo
