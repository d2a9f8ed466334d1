/*
 * Decodes one frame at a time from a buffer in memory, and a single-shot timer set to that frame's
 * delay fetches the next. When no further frame reads, advance goes back to the first while loops
 * are left.
 */
#include "windows/FramePlayer.h"

#include "windows/KnownFormatImages.h"

#include <QImageReader>

#include <algorithm>

namespace kelvo {

namespace {

// What browsers take for a frame without a delay of its own.
constexpr int defaultDelayMs = 100;

} // namespace

FramePlayer::FramePlayer(const QByteArray& data, const QByteArray& format, QObject* parent)
    : QObject(parent), m_format(format)
{
    m_buffer.setData(data);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePlayer::advance);
    // Reads the first frame already, so a valid player has a picture before start(). On failure
    // the frame count stays 0.
    if (rewind()) {
        m_frameCount = std::max(1, m_reader->imageCount());
        const int loops = m_reader->loopCount();
        m_loopsLeft = loops < 0 ? -1 : loops;
    }
}

FramePlayer::~FramePlayer() = default;

void FramePlayer::start()
{
    if (isValid() && m_frameCount > 1)
        m_timer.start(m_delayMs);
}

void FramePlayer::stop()
{
    m_timer.stop();
}

bool FramePlayer::rewind()
{
    // The reader goes first, as it points to the buffer being closed.
    m_reader.reset();
    m_buffer.close();
    if (!m_buffer.open(QIODevice::ReadOnly))
        return false;
    m_reader = std::make_unique<QImageReader>(&m_buffer);
    readOnlyAs(*m_reader, m_format);
    return readFrame();
}

bool FramePlayer::readFrame()
{
    QImage frame;
    if (!m_reader->canRead() || !m_reader->read(&frame) || frame.isNull())
        return false;
    // Replaced only after a good read, so the last picture stays when one fails.
    m_current = std::move(frame);
    const int delay = m_reader->nextImageDelay();
    m_delayMs = delay > 0 ? delay : defaultDelayMs;
    return true;
}

void FramePlayer::advance()
{
    if (!readFrame()) {
        if (m_loopsLeft == 0 || !rewind())
            return;
        // A loop count of 2 gives three plays: 2, 1, 0, then the timer is not restarted.
        if (m_loopsLeft > 0)
            --m_loopsLeft;
    }
    emit frameChanged();
    m_timer.start(m_delayMs);
}

} // namespace kelvo
