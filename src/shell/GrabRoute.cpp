/*
 * Registers one fixed combination through HotKeyManager and remembers the outcome last logged, so
 * that repeated retries log only a change. open() has to come first: until something is
 * registered, the manager answers each retry with unavailable.
 */
#include "shell/GrabRoute.h"

#include "base/Debug.h"

#include <string>

namespace kelvo {

GrabRoute::GrabRoute() : GrabRoute(std::make_unique<HotKeyManager>()) {}

GrabRoute::GrabRoute(std::unique_ptr<HotKeyManager> manager) : m_manager(std::move(manager)) {}

GrabRoute::~GrabRoute() = default;

void GrabRoute::open(Press onPress)
{
    using M = HotKeyManager::Modifiers;
    // The first outcome is logged without comparison, as unavailable would equal the initial
    // m_reported and go unmentioned.
    report(m_manager->registerGlobalHotKey({M::command, M::option, M::shift}, HotKeyManager::Key::p,
                                           std::move(onPress)));
}

void GrabRoute::retry()
{
    // Both must hold: a grab lost since the last report is tried again, and one gained meanwhile
    // still gets its log line.
    if (m_reported == HotKeyManager::Registration::registered && m_manager->isRegistered())
        return;
    const HotKeyManager::Registration now = m_manager->retry();
    if (now != m_reported)
        report(now);
}

bool GrabRoute::isReady() const
{
    return m_manager->isRegistered();
}

void GrabRoute::report(HotKeyManager::Registration registration)
{
    m_reported = registration;
    using R = HotKeyManager::Registration;
    const char* line = nullptr;
    switch (registration) {
    case R::registered:
        line = "Global hotkey registered (Cmd+Opt+Shift+P) \u2014 toggle modes";
        break;
    case R::taken:
        line = "Global hotkey Cmd+Opt+Shift+P is held by another program; trying again at each refresh";
        break;
    case R::noKey:
        line = "Global hotkey Cmd+Opt+Shift+P: no key for P in the keyboard map; trying again at each refresh";
        break;
    case R::unavailable:
        line = "Global hotkey not grabbed (no X11 display); kelvostatus --toggle switches modes";
        break;
    }
    dlog([line] { return std::string(line); });
}

} // namespace kelvo
