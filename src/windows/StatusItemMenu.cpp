/*
 * Builds the tray menu in two steps: one function turns the two visibility flags into a plain list
 * of entries, and the other turns that list into the actions of a QMenu. Titles, order and
 * shortcuts are thus decided without a menu, and the filling step only picks the callback that
 * goes with each kind.
 */
#include "windows/StatusItemMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace kelvo {

std::vector<StatusItemMenuEntry> statusItemMenuEntries(bool statusBarVisible, bool appWindowVisible)
{
    using Kind = StatusItemMenuEntry::Kind;
    return {
        {Kind::toggleStatusBar, statusBarVisible ? "Hide Status Bar Icon" : "Show Status Bar Icon", ""},
        {Kind::toggleAppWindow, appWindowVisible ? "Hide Application Window" : "Show Application Window", ""},
        {Kind::separator, "", ""},
        {Kind::refresh, "Refresh Now", "Ctrl+R"},
        {Kind::separator, "", ""},
        {Kind::quit, "Quit KelvoStatus", "Ctrl+Q"},
    };
}

void fillStatusItemMenu(QMenu& menu, bool statusBarVisible, bool appWindowVisible,
                        const StatusItemController::Actions& actions)
{
    using Kind = StatusItemMenuEntry::Kind;
    // Emptied first, so that filling the same menu again replaces the entries instead of adding a
    // second set below them.
    menu.clear();
    menu.setTitle(QString::fromUtf8(statusItemMenuTitle));
    for (const StatusItemMenuEntry& entry : statusItemMenuEntries(statusBarVisible, appWindowVisible)) {
        if (entry.kind == Kind::separator) {
            menu.addSeparator();
            continue;
        }
        std::function<void()> callback;
        switch (entry.kind) {
        case Kind::toggleStatusBar:
            callback = actions.onToggleStatusBar;
            break;
        case Kind::toggleAppWindow:
            callback = actions.onToggleAppWindow;
            break;
        case Kind::refresh:
            callback = actions.onRefresh;
            break;
        case Kind::quit:
            callback = actions.onQuit;
            break;
        case Kind::separator:
            break;
        }
        QAction* action = menu.addAction(QString::fromStdString(entry.title));
        if (!entry.shortcut.empty())
            action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut), QKeySequence::PortableText));
        // The callback is captured by copy, so the action still works after the caller's Actions
        // object is gone. An empty one is tested for because calling an empty std::function
        // throws.
        QObject::connect(action, &QAction::triggered, &menu, [callback] {
            if (callback)
                callback();
        });
    }
}

} // namespace kelvo
