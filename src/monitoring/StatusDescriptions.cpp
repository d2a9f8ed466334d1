/*
 * Turns one set of endpoint results into lamp colours, tool tips and spoken sentences. The colours
 * come from the rules in Lights.h; the helpers below add host names, latency or error text.
 * lampTexts() gathers all three lamps by calling the tooltip functions with the same results, so
 * colour and wording agree. Nothing is stored here: the texts depend on the arguments alone.
 */
#include "monitoring/StatusDescriptions.h"

#include "base/Format.h"
#include "monitoring/Lights.h"

namespace kelvo {

namespace {

// The error gets a line of its own, and only when unreachable; a reachable result shows its
// latency and leaves any error out.
std::string endpointText(const std::string& host, std::int64_t port, const EndpointResult& result)
{
    std::string text = hostPort(host, port);
    if (result.reachable)
        return text + "  \u2014  reachable (" + std::to_string(result.latency) + " ms)";
    text += "  \u2014  unreachable";
    if (result.error)
        text += "\nError: " + *result.error;
    return text;
}

// Unlike endpointText(), this names no port and puts the error on the node's own line, after a
// dash.
std::string nodeLine(const std::string& host, const EndpointResult& result)
{
    const std::string marked = host + " " + reachabilityMark(result.reachable);
    if (result.reachable)
        return marked + " (" + std::to_string(result.latency) + " ms)";
    std::string line = marked;
    if (result.error)
        line += " \u2014 " + *result.error;
    return line;
}

std::string reachabilityWords(const EndpointResult& result)
{
    return result.reachable ? "reachable, " + std::to_string(result.latency) + " ms" : "unreachable";
}

const char* clusterWords(Light light)
{
    switch (light) {
    case Light::green:
        return "both nodes answer";
    case Light::yellow:
        return "one of two nodes answers";
    case Light::red:
        // Red leaves the switch for the return below, which also gives a result for a value
        // outside the enum.
        break;
    }
    return "neither node answers";
}

const char* overallWord(Light light)
{
    switch (light) {
    case Light::green:
        return "overall: green";
    case Light::yellow:
        return "overall: yellow";
    case Light::red:
        break;
    }
    return "overall: red";
}

} // namespace

Lamps lampsOf(const StatusSnapshot& results)
{
    return {endpointLight(results.svc.reachable), clusterLight(results.raspberry.reachable, results.pi.reachable),
            endpointLight(results.local.reachable)};
}

const char* reachabilityMark(bool reachable)
{
    return reachable ? "\u2713" : "\u2717";
}

std::string svcTooltip(const StatusSnapshot& results, const Config& config)
{
    return endpointText(config.svcHost(), config.svcPort(), results.svc);
}

std::string aggregateK3sTooltip(const StatusSnapshot& results, const Config& config)
{
    return std::string("k3s aggregate \u2014 ") +
           overallWord(clusterLight(results.raspberry.reachable, results.pi.reachable)) + "\n" +
           nodeLine(config.quokkaHost(), results.raspberry) + "\n" + nodeLine(config.piHost(), results.pi);
}

std::string localTooltip(const StatusSnapshot& results, const Config& config)
{
    return "k3d " + endpointText(config.localHost(), config.localPort(), results.local);
}

LampTexts lampTexts(const StatusSnapshot& results, const Config& config)
{
    // Worked out once for both the colour and the spoken words. With quokka up and pi down it is
    // yellow, spoken as "k3s cluster: one of two nodes answers".
    const Light cluster = clusterLight(results.raspberry.reachable, results.pi.reachable);
    return {{endpointLight(results.svc.reachable), svcTooltip(results, config),
             "Service " + config.svcHost() + ": " + reachabilityWords(results.svc)},
            {cluster, aggregateK3sTooltip(results, config), std::string("k3s cluster: ") + clusterWords(cluster)},
            {endpointLight(results.local.reachable), localTooltip(results, config),
             "Local cluster: " + reachabilityWords(results.local)}};
}

} // namespace kelvo
