/*
 * Merges accessibility preferences from several sources into one pair of flags. Sources report
 * through callbacks; the watch keeps the latest answers of each, combines them and passes the
 * result on when it differs. A fallback pair acts as a single source, and the kdeglobals source
 * answers once, from inside watch().
 */
#include "platform/DesktopPreferences.h"

#include "platform/KdeConfig.h"
#include "platform/Paths.h"

#include <string>
#include <utility>

namespace kelvo {

namespace {

constexpr int highKdeContrast = 7;

} // namespace

DesktopPreferenceWatch::DesktopPreferenceWatch(std::vector<std::unique_ptr<DesktopPreferenceSource>> sources,
                                               std::function<void(const DesktopPreferences&)> changed)
    : m_sources(std::move(sources)), m_answers(m_sources.size()), m_changed(std::move(changed))
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // The callback holds this and an index into m_answers, which already has its full size, so
        // a source may answer during this very call.
        m_sources[i]->watch([this, i](const DesktopPreferenceSource::Answers& answers) {
            m_answers[i] = answers;
            // Answers given during construction are only stored, so no half-combined result is
            // reported.
            if (m_started)
                update(false);
        });
    }
    m_started = true;
    // Forced, since a result with both flags off equals the initial m_current and would otherwise
    // go unreported.
    update(true);
}

void DesktopPreferenceWatch::update(bool always)
{
    DesktopPreferences combined;
    for (const auto& answers : m_answers) {
        // A missing answer counts as off, and one source's false cannot undo another's true.
        combined.highContrast = combined.highContrast || answers.highContrast.value_or(false);
        combined.reducedMotion = combined.reducedMotion || answers.reducedMotion.value_or(false);
    }
    if (combined == m_current && !always)
        return;
    m_current = combined;
    if (m_changed)
        m_changed(m_current);
}

FallbackSource::FallbackSource(std::unique_ptr<DesktopPreferenceSource> first, MakeSource makeSecond)
    : m_first(std::move(first)), m_makeSecond(std::move(makeSecond))
{
}

void FallbackSource::watch(Changed changed)
{
    m_changed = std::move(changed);
    m_first->watch([this](const Answers& answers) {
        m_firstAnswers = answers;
        // This tests for a missing answer, not for false: a first source answering false to both
        // never creates the second.
        if (m_makeSecond && (!answers.highContrast || !answers.reducedMotion)) {
            // Emptying m_makeSecond first means the factory runs at most once, even if it gives
            // nothing.
            m_second = std::exchange(m_makeSecond, nullptr)();
            if (m_second) {
                m_second->watch([this](const Answers& secondAnswers) {
                    m_secondAnswers = secondAnswers;
                    report();
                });
            }
        }
        report();
    });
}

void FallbackSource::report() const
{
    // Chosen per preference: first {false, none} with second {true, true} gives {false, true}.
    if (m_changed)
        m_changed({m_firstAnswers.highContrast ? m_firstAnswers.highContrast : m_secondAnswers.highContrast,
                   m_firstAnswers.reducedMotion ? m_firstAnswers.reducedMotion : m_secondAnswers.reducedMotion});
}

DesktopPreferenceSource::Answers kdeGlobalsAnswers(std::string_view text)
{
    DesktopPreferenceSource::Answers answers;
    kdeConfig::forEachEntry(text, [&](const kdeConfig::Entry& entry) {
        if (entry.group != "KDE")
            return;
        const auto value = kdeConfig::number(entry.value);
        if (!value)
            return;
        // A factor of 0 gives true; 0.5 gives an explicit false rather than no answer.
        if (entry.key == "AnimationDurationFactor")
            answers.reducedMotion = *value == 0;
        else if (entry.key == "contrast")
            answers.highContrast = *value >= highKdeContrast;
    });
    return answers;
}

KdeGlobalsFile::KdeGlobalsFile(std::optional<std::filesystem::path> path) : m_path(std::move(path))
{
    if (!m_path)
        if (auto dir = paths::userConfigDir())
            m_path = *dir / "kdeglobals";
}

void KdeGlobalsFile::watch(Changed changed)
{
    changed(read());
}

DesktopPreferenceSource::Answers KdeGlobalsFile::read() const
{
    if (!m_path)
        return {};
    const std::optional<std::string> text = kdeConfig::readFile(*m_path);
    return text ? kdeGlobalsAnswers(*text) : DesktopPreferenceSource::Answers{};
}

} // namespace kelvo
