#include "windows/SplashTipWindowController.h"

#include "overlay/OverlayStyle.h"
#include "platform/Paths.h"
#include "platform/x11/WindowHints.h"
#include "platform/x11/WorkArea.h"
#include "windows/FramePlayer.h"
#include "windows/LightPalette.h"
#include "windows/SplashCounter.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace kelvo {

namespace {

constexpr int inset = 20;
constexpr int pictureHeight = 260;
constexpr int tipGap = 12;
constexpr int tipMaxLines = 2;
constexpr int counterLeading = 6;
constexpr int counterBottom = 4;
constexpr int counterWidth = 120;
constexpr int tickMilliseconds = 100;

// The picture drawn at twice the size, "name@2x.gif" beside it, where the screen has more
// device pixels than logical ones and that file exists.
std::filesystem::path pictureForRatio(const std::filesystem::path& picture, qreal ratio)
{
    if (ratio <= 1.0)
        return picture;
    std::filesystem::path sharper = picture;
    sharper.replace_filename(picture.stem().string() + "@2x" + picture.extension().string());
    std::error_code error;
    return std::filesystem::is_regular_file(sharper, error) ? sharper : picture;
}

} // namespace

SplashTipWindowController::SplashTipWindowController() : SplashTipWindowController(paths::resource(pictureName)) {}

SplashTipWindowController::SplashTipWindowController(const std::optional<std::filesystem::path>& picture)
    : m_window(
          std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)),
      m_imageView(new QLabel(m_window.get())), m_tipLabel(new QLabel(QString::fromUtf8(tipText), m_window.get())),
      m_counterLabel(new QLabel(QStringLiteral("0.0"), m_window.get())), m_timer(new QTimer(this))
{
    QWidget* window = m_window.get();
    window->setObjectName("splashWindow");
    window->setWindowTitle(QStringLiteral("KelvoStatus"));
    window->setAccessibleName(QStringLiteral("KelvoStatus is starting"));
    window->setFixedSize(windowWidth, windowHeight);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // White at 0.96 opacity: slightly see-through over a compositor, plain white without one
    // (a translucent background would show black there).
    QPalette palette = lightPalette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setWindowOpacity(0.96);
    window->installEventFilter(this);
    x11::setSticky(window, true);

    const int contentWidth = windowWidth - 2 * inset;
    m_imageView->setObjectName("splashImage");
    m_imageView->setAccessibleName(QStringLiteral("KelvoStatus, the name typed letter by letter"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setGeometry(inset, inset, contentWidth, pictureHeight);

    m_tipLabel->setObjectName("splashTip");
    m_tipLabel->setFont(overlayStyle::systemFont(14, QFont::DemiBold));
    m_tipLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_tipLabel->setWordWrap(true);
    const int tipHeight = std::min(m_tipLabel->heightForWidth(contentWidth),
                                   tipMaxLines * QFontMetrics(m_tipLabel->font()).lineSpacing());
    m_tipLabel->setGeometry(inset, inset + pictureHeight + tipGap, contentWidth, tipHeight);

    m_counterLabel->setObjectName("splashCounter");
    // A fixed name: the text, which changes ten times a second, stays readable on its own.
    m_counterLabel->setAccessibleName(QStringLiteral("Seconds since start"));
    m_counterLabel->setFont(overlayStyle::monospacedFont(10));
    m_counterLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette counterPalette = palette;
    counterPalette.setColor(QPalette::WindowText, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.85f));
    m_counterLabel->setPalette(counterPalette);
    const int counterHeight = m_counterLabel->sizeHint().height();
    m_counterLabel->setGeometry(counterLeading, windowHeight - counterBottom - counterHeight, counterWidth,
                                counterHeight);

    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &SplashTipWindowController::tick);

    // Read once, now; the picture plays from memory with the frame delays stored in it. Its
    // frames are fitted to the box in device pixels and marked with the screen's ratio, so they
    // are drawn pixel for pixel (QLabel would draw a movie's frames at their own size).
    const qreal ratio = window->devicePixelRatioF();
    QFile file(picture ? QString::fromStdString(pictureForRatio(*picture, ratio).string()) : QString());
    if (picture && file.open(QIODevice::ReadOnly)) {
        auto* movie = new FramePlayer(file.readAll(), QByteArrayLiteral("gif"), this);
        if (movie->isValid()) {
            m_movie = movie;
            const QSize box(qRound(contentWidth * ratio), qRound(pictureHeight * ratio));
            auto showFrame = [this, box, ratio] {
                QImage frame = m_movie->currentImage();
                if (frame.size() != frame.size().scaled(box, Qt::KeepAspectRatio))
                    frame = frame.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                frame.setDevicePixelRatio(ratio);
                m_imageView->setPixmap(QPixmap::fromImage(frame));
            };
            connect(m_movie, &FramePlayer::frameChanged, m_imageView, showFrame);
            showFrame();
        } else {
            delete movie;
        }
    }
    if (!m_movie) {
        auto* notice = new QLabel(QString::fromUtf8(pictureName) + QStringLiteral(" not found"), window);
        notice->setObjectName("splashNotice");
        notice->setForegroundRole(QPalette::PlaceholderText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setGeometry(m_imageView->geometry());
    }
}

SplashTipWindowController::~SplashTipWindowController()
{
    m_timer->stop();
    // Before the buffer it reads from, which is an earlier child.
    delete m_movie;
}

void SplashTipWindowController::show()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !m_window)
        return;
    const QRect area = x11::primaryWorkArea(*screen);
    m_window->setGeometry(area.x() + (area.width() - windowWidth) / 2, area.y() + (area.height() - windowHeight) / 2,
                          windowWidth, windowHeight);
    m_window->show();
    m_window->raise();

    const unsigned showing = ++m_showings;
    m_startTime = std::chrono::steady_clock::now();
    if (m_movie)
        m_movie->start();
    m_timer->start();
    tick();
    // A deadline left from an earlier showing does not cut this one short.
    // Precise: Qt's default coarse timer may close it a few percent early.
    QTimer::singleShot(m_displayDuration, Qt::PreciseTimer, this, [this, showing] {
        if (showing == m_showings)
            dismissSplash();
    });
}

void SplashTipWindowController::dismissSplash()
{
    m_timer->stop();
    if (m_movie)
        m_movie->stop();
    if (m_window) {
        m_window->hide();
        m_window->close();
    }
}

void SplashTipWindowController::bringToFront()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->hide();
    m_window->show();
}

void SplashTipWindowController::stayAbove(QWidget* window)
{
    // A stacking hint for X11 window managers (WM_TRANSIENT_FOR); elsewhere it would only
    // tie the splash's activation to the window's.
    if (!m_window || !window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    window->winId();
    m_window->winId();
    if (window->windowHandle() && m_window->windowHandle())
        m_window->windowHandle()->setTransientParent(window->windowHandle());
}

void SplashTipWindowController::setDisplayDuration(std::chrono::milliseconds duration)
{
    m_displayDuration = duration;
}

QWidget* SplashTipWindowController::window() const
{
    return m_window.get();
}

bool SplashTipWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::MouseButtonRelease)
        dismissSplash();
    return QObject::eventFilter(watched, event);
}

void SplashTipWindowController::tick()
{
    if (!m_startTime)
        return;
    m_counterLabel->setText(QString::fromStdString(splashCounterText(*m_startTime, std::chrono::steady_clock::now())));
}

} // namespace kelvo
