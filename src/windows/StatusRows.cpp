/*
 * Pairs a lamp colour with a line of text for each panel row, both taken from the same snapshot;
 * svc and local share one text format, while k3s folds two hosts into one lamp.
 */
#include "windows/StatusRows.h"

#include "base/Config.h"
#include "base/Format.h"
#include "overlay/StatusSummary.h"

namespace kelvo {

namespace {

// A negative latency means none was measured and gives an empty string; 0 still gives "(0 ms)".
std::string latencyPart(std::int64_t latency)
{
    return latency >= 0 ? "(" + std::to_string(latency) + " ms)" : std::string();
}

std::string endpointText(const char* name, const std::string& host, std::int64_t port, const EndpointResult& result)
{
    // The blank before the latency stays when that part is empty, so an unmeasured row ends in a
    // space.
    return std::string(name) + ": " + hostPort(host, port) + " " + reachabilityMark(result.reachable) +
           " " + latencyPart(result.latency);
}

} // namespace

RowAddresses RowAddresses::from(const Config& config)
{
    // Filled by position, so the order must match the members' declaration; two swapped hosts
    // would still compile.
    return {config.svcHost(), config.svcPort(),   config.quokkaHost(),
            config.piHost(),  config.localHost(), config.localPort()};
}

StatusRows statusRows(const StatusSnapshot& status, const RowAddresses& addresses)
{
    StatusRows rows;
    rows.svc = {endpointLight(status.svc.reachable),
                endpointText("svc", addresses.svcHost, addresses.svcPort, status.svc)};
    // The raspberry result is shown under the quokka address.
    rows.k3s = {clusterLight(status.raspberry.reachable, status.pi.reachable),
                "k3s: " + addresses.quokkaHost + " " + reachabilityMark(status.raspberry.reachable) + ", " +
                    addresses.piHost + " " + reachabilityMark(status.pi.reachable)};
    rows.local = {endpointLight(status.local.reachable),
                  endpointText("local", addresses.localHost, addresses.localPort, status.local)};
    return rows;
}

} // namespace kelvo
