#pragma once

// A hot-key route whose presses are dropped while another takes the keys for certain: the GNOME
// Shell extension binds the combination itself, so what the X11 grab then reports is a held
// key's repeat reaching the program's window, not a press.

#include "shell/HotKeyRoute.h"

#include <functional>
#include <memory>

namespace kelvo {

class QuietRoute : public HotKeyRoute
{
public:
    QuietRoute(std::unique_ptr<HotKeyRoute> route, std::function<bool()> quiet);

    void open(Press onPress) override;
    void retry() override;
    bool isReady() const override;

private:
    std::unique_ptr<HotKeyRoute> m_route;
    std::function<bool()> m_quiet;
};

} // namespace kelvo
