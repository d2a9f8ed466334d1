#pragma once

// Tells when the pointer moves anywhere on the screen (XInput2 raw motion on the root
// window), so that views which let every click through can still react to hovering.
// Only while enabled; without an X11 connection or XInput2 it stays silent.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace kelvo::x11 {

class PointerWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit PointerWatch(QObject* parent = nullptr);
    ~PointerWatch() override;

    bool isAvailable() const { return m_opcode != 0; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Once per motion event; receivers coalesce.
    void moved();

private:
    void select(bool rawMotion);

    std::uint8_t m_opcode = 0;
    bool m_enabled = false;
};

} // namespace kelvo::x11
