#pragma once

// The hot key as a grab of Ctrl+Alt+Shift+P (Command+Option+Shift+P) through HotKeyManager.
// Its outcome is logged; a combination held by another program is tried again at each retry
// until it is ours.

#include "shell/HotKeyManager.h"
#include "shell/HotKeyRoute.h"

#include <memory>

namespace kelvo {

class GrabRoute : public HotKeyRoute
{
public:
    // On the X11 connection of the running application, if there is one.
    GrabRoute();
    explicit GrabRoute(std::unique_ptr<HotKeyManager> manager);
    ~GrabRoute() override;

    void open(Press onPress) override;
    void retry() override;
    bool isReady() const override;

private:
    void report(HotKeyManager::Registration registration);

    std::unique_ptr<HotKeyManager> m_manager;
    HotKeyManager::Registration m_reported = HotKeyManager::Registration::unavailable;
};

} // namespace kelvo
