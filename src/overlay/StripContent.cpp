/*
 * Gathers the lamps' states and tips, the stamps and the summary into one value, from a checker
 * and a time given by the caller. The formatters are members, so they are reused from one call to
 * the next.
 */
#include "overlay/StripContent.h"

#include "monitoring/StatusDescriptions.h"

namespace kelvo {

StripTexts::StripTexts() : m_fullFormatter(DateFormatter::mediumDateTime()) {}

StripContent StripTexts::compose(const ServiceChecker& checker, std::chrono::system_clock::time_point now) const
{
    // One reading of the results for every text, so the texts agree with each other.
    StripContent content;
    content.results = checker.snapshot();
    // A reference into content, not a second copy.
    const StatusSnapshot& status = content.results;
    content.lamps[0].state = endpointLight(status.svc.reachable);
    content.lamps[0].tip = svcTooltip(status, checker.config());
    // One lamp stands for two hosts, so both results go in; the other two lamps take one each.
    content.lamps[1].state = clusterLight(status.raspberry.reachable, status.pi.reachable);
    content.lamps[1].tip = aggregateK3sTooltip(status, checker.config());
    content.lamps[2].state = endpointLight(status.local.reachable);
    content.lamps[2].tip = localTooltip(status, checker.config());

    content.plainStamp = m_stamp.plainText(now);
    // Derived from the plain stamp, so both show the same moment.
    content.stamp = UpdateStamp::isolated(content.plainStamp);
    content.stampTip = "Last updated: " + m_fullFormatter.format(now);
    content.summary = aggregateStatusSummary(status, checker.config());
    return content;
}

} // namespace kelvo
