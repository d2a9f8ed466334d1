#pragma once

// What the desktop asks of programs for accessibility: more contrast, no animations. Each place
// the desktop keeps it (the settings portal, GSettings, kdeglobals) is one source behind the
// same small interface; either preference is on when any source says so.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvo {

struct DesktopPreferences
{
    bool highContrast = false;
    bool reducedMotion = false;
    bool operator==(const DesktopPreferences&) const = default;
};

class DesktopPreferenceSource
{
public:
    // What one source knows; nothing where it has no such setting or gives no answer.
    struct Answers
    {
        std::optional<bool> highContrast;
        std::optional<bool> reducedMotion;
    };
    using Changed = std::function<void(const Answers&)>;

    virtual ~DesktopPreferenceSource() = default;
    // Calls back with the answers once they are known (at once, or when an asynchronous source
    // answers) and again whenever they change.
    virtual void watch(Changed changed) = 0;
};

// Follows every source and calls back with the combined preferences: at once, and on each change.
class DesktopPreferenceWatch
{
public:
    DesktopPreferenceWatch(std::vector<std::unique_ptr<DesktopPreferenceSource>> sources,
                           std::function<void(const DesktopPreferences&)> changed);
    const DesktopPreferences& current() const { return m_current; }

private:
    void update(bool always);

    std::vector<std::unique_ptr<DesktopPreferenceSource>> m_sources;
    std::vector<DesktopPreferenceSource::Answers> m_answers;
    std::function<void(const DesktopPreferences&)> m_changed;
    DesktopPreferences m_current;
    bool m_started = false;
};

// One source in front of another: each answer is the first source's where it has one, else the
// second's (the settings portal, and GSettings where no portal answers). The second is made only
// once the first has answered without one of them, so it costs nothing where it is not needed;
// makeSecond may give nothing.
class FallbackSource : public DesktopPreferenceSource
{
public:
    using MakeSource = std::function<std::unique_ptr<DesktopPreferenceSource>()>;
    FallbackSource(std::unique_ptr<DesktopPreferenceSource> first, MakeSource makeSecond);
    void watch(Changed changed) override;

private:
    void report() const;

    std::unique_ptr<DesktopPreferenceSource> m_first;
    MakeSource m_makeSecond;
    std::unique_ptr<DesktopPreferenceSource> m_second;
    Answers m_firstAnswers;
    Answers m_secondAnswers;
    Changed m_changed;
};

// kdeglobals as KDE writes it: [KDE] AnimationDurationFactor=0 asks for no animations; the
// colour scheme's [KDE] contrast (0 to 10, 4 by default) counts as high from 7.
DesktopPreferenceSource::Answers kdeGlobalsAnswers(std::string_view text);

// The user's kdeglobals, read once (a watch that follows it lives with the toolkit's loop).
class KdeGlobalsFile : public DesktopPreferenceSource
{
public:
    // Nothing: the user's $XDG_CONFIG_HOME/kdeglobals, else ~/.config/kdeglobals.
    explicit KdeGlobalsFile(std::optional<std::filesystem::path> path = std::nullopt);
    void watch(Changed changed) override;
    // No answers when the file is missing, not a plain file or too large.
    Answers read() const;
    const std::optional<std::filesystem::path>& path() const { return m_path; }

private:
    std::optional<std::filesystem::path> m_path;
};

} // namespace kelvo
