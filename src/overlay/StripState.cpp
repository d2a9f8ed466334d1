#include "overlay/StripState.h"

#include "base/Format.h"
#include "monitoring/StatusDescriptions.h"

namespace kelvo {

StripTexts::StripTexts() = default;

StripState StripTexts::compose(const ServiceChecker& checker, std::chrono::system_clock::time_point now) const
{
    StripState content;
    // One reading of the results for every text: a round ending meanwhile waits for the next update.
    content.results = checker.snapshot();
    const LampTexts lamps = lampTexts(content.results, checker.config());
    const LampText* const each[] = {&lamps.svc, &lamps.k3s, &lamps.local};
    for (std::size_t i = 0; i < content.lamps.size(); ++i) {
        content.lamps[i].state = each[i]->light;
        content.lamps[i].tip = each[i]->tip;
        content.lamps[i].spoken = each[i]->spoken;
    }
    content.stamp = m_stamp.text(now);
    content.plainStamp = withoutBidiControls(content.stamp);
    content.stampTip = m_tip.text(now);
    content.summary = aggregateStatusSummary(content.results, checker.config());
    return content;
}

} // namespace kelvo
