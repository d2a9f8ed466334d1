/*
 * Gathers the desktop's accessibility wishes from several sources into one pair of flags. Each
 * source pushes its answers through the callback given to its watch(); DesktopPreferenceWatch
 * keeps the latest answers per source and merges them again on each push. FallbackSource chains
 * two sources behind the same interface, and KdeGlobalsFile answers from a file's text. An absent
 * answer stays distinct from a "no" until the final merge, which counts both as off.
 */
#include "platform/DesktopPreferences.h"

#include "platform/Paths.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace kelvo {

namespace {

constexpr int highKdeContrast = 7;
// kdeglobals is a few kilobytes; a larger file is not read.
constexpr std::uintmax_t maxKdeGlobalsSize = 1024 * 1024;

// Carriage returns go too, so lines ending in CRLF parse alike.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> number(std::string_view text)
{
    double value = 0;
    // The whole text must be a number: "0.5" gives 0.5, while "0.5x" and empty text give nothing.
    // from_chars ignores the locale, so the decimal point is always a dot.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// m_answers takes its size from m_sources, which must therefore stay declared before it. The
// callbacks hold this and an index, so the object must stay in place and the list must keep its
// order.
DesktopPreferenceWatch::DesktopPreferenceWatch(std::vector<std::unique_ptr<DesktopPreferenceSource>> sources,
                                               std::function<void(const DesktopPreferences&)> changed)
    : m_sources(std::move(sources)), m_answers(m_sources.size()), m_changed(std::move(changed))
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        m_sources[i]->watch([this, i](const DesktopPreferenceSource::Answers& answers) {
            m_answers[i] = answers;
            // A source may answer inside watch(); until all are connected its answer is only
            // stored, so the first report covers them all.
            if (m_started)
                update(false);
        });
    }
    m_started = true;
    // Reports even when both flags are off, which equals the initial m_current and would otherwise
    // be skipped.
    update(true);
}

void DesktopPreferenceWatch::update(bool always)
{
    DesktopPreferences combined;
    for (const auto& answers : m_answers) {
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
        if (m_makeSecond && (!answers.highContrast || !answers.reducedMotion)) {
            // Emptied before the call, so the second source is made at most once, even if the
            // factory gives nothing or the first source answers again.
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
    // Chosen by presence, not by value: a "no" from the first source beats a "yes" from the
    // second.
    if (m_changed)
        m_changed({m_firstAnswers.highContrast ? m_firstAnswers.highContrast : m_secondAnswers.highContrast,
                   m_firstAnswers.reducedMotion ? m_firstAnswers.reducedMotion : m_secondAnswers.reducedMotion});
}

DesktopPreferenceSource::Answers kdeGlobalsAnswers(std::string_view text)
{
    DesktopPreferenceSource::Answers answers;
    bool inKdeGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inKdeGroup = line == "[KDE]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inKdeGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const auto value = number(trimmed(line.substr(equals + 1)));
        if (!value)
            continue;
        // A factor of 0.5 answers "no" rather than nothing. If a key is repeated, its last
        // readable value counts.
        if (key == "AnimationDurationFactor")
            answers.reducedMotion = *value == 0;
        else if (key == "contrast")
            answers.highContrast = *value >= highKdeContrast;
    }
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
    std::error_code error;
    if (!m_path || !std::filesystem::is_regular_file(*m_path, error) ||
        std::filesystem::file_size(*m_path, error) > maxKdeGlobalsSize || error)
        return {};
    std::ifstream file(*m_path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return kdeGlobalsAnswers(text.str());
}

} // namespace kelvo
