#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>

class QImageReader;

namespace kelvo {

// Plays an animated picture from memory with the frame delays stored in it, looping as the
// picture says. It is read with its format named and nothing guessed: QMovie asks every image
// plugin, loading each, whether it reads the picture.
class FramePlayer : public QObject
{
    Q_OBJECT
public:
    FramePlayer(const QByteArray& data, const QByteArray& format, QObject* parent = nullptr);
    ~FramePlayer() override;

    // False where the first frame does not read; then the player shows nothing.
    bool isValid() const { return !m_current.isNull(); }
    int frameCount() const { return m_frameCount; }
    QImage currentImage() const { return m_current; }
    bool isRunning() const { return m_timer.isActive(); }
    void start();
    void stop();

signals:
    void frameChanged();

private:
    // From the first frame again; false where it does not read.
    bool rewind();
    bool readFrame();
    void advance();

    QByteArray m_format;
    QBuffer m_buffer;
    std::unique_ptr<QImageReader> m_reader;
    QImage m_current;
    int m_delayMs = 0;
    int m_frameCount = 0;
    // Loops still to play after this one; -1 for ever.
    int m_loopsLeft = -1;
    QTimer m_timer;
};

} // namespace kelvo
