#pragma once

// The status item's menu: its entries as data, and a QMenu filled from them.

#include "windows/StatusItemController.h"

#include <string>
#include <vector>

class QMenu;

namespace kelvo {

struct StatusItemMenuEntry
{
    enum class Kind { toggleStatusBar, toggleAppWindow, refresh, quit, separator };

    Kind kind;
    std::string title;
    std::string shortcut; // a key sequence in Qt's portable text form, or empty
};

inline constexpr const char* statusItemMenuTitle = "KelvoStatus";

// The titles of the first two entries follow the two flags.
std::vector<StatusItemMenuEntry> statusItemMenuEntries(bool statusBarVisible, bool appWindowVisible);

// Replaces the menu's title and actions; choosing an action calls exactly one of the callbacks.
void fillStatusItemMenu(QMenu& menu, bool statusBarVisible, bool appWindowVisible,
                        const StatusItemController::Actions& actions);

} // namespace kelvo
