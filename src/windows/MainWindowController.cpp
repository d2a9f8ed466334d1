#include "windows/MainWindowController.h"

#include "platform/x11/WindowHints.h"
#include "platform/x11/WorkArea.h"
#include "windows/AppStatusView.h"
#include "windows/LightPalette.h"
#include "windows/WindowPlacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace kelvo {

namespace {

constexpr int buttonInset = 8;
constexpr int buttonSpacing = 8;

// Return and keypad Enter press the focused button, as Space does.
class PressOnReturn : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || others != Qt::NoModifier ||
            key->isAutoRepeat())
            return false;
        static_cast<QAbstractButton*>(watched)->animateClick();
        return true;
    }
};

// The glyph is what the button shows; its name, as its tip, is what a screen reader says.
QToolButton* makeButton(const QString& title, const QString& toolTip, const char* name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->installEventFilter(new PressOnReturn(button));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont font = button->font();
    font.setPixelSize(15);
    button->setFont(font);
    button->setMinimumSize(32, 24);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Reports once the window has come or gone, after the event that did it has done its work
// (during a Hide event the window still counts as visible), and tells of a hide at once, while
// the window still stands where it was.
class VisibilityWatch : public QObject
{
public:
    VisibilityWatch(std::function<void()> changed, std::function<void()> hiding)
        : m_changed(std::move(changed)), m_hiding(std::move(hiding))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (type == QEvent::Hide && m_hiding)
            m_hiding();
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                if (m_changed)
                    m_changed();
            });
        }
        return false;
    }

private:
    std::function<void()> m_changed;
    std::function<void()> m_hiding;
    bool m_pending = false;
};

// Calls back when the window manager has framed the window: a move with a frame around it.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(std::function<void()> framed) : m_framed(std::move(framed)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && window->isVisible() &&
            window->frameGeometry() != window->geometry())
            QTimer::singleShot(0, this, [this] { m_framed(); });
        return false;
    }

private:
    std::function<void()> m_framed;
};

} // namespace

// A hidden window keeps its native window and, with it, a backing store of its full size
// (above a megabyte). Hidden for the strip or closed, it gives both back; the next show
// creates them again.
class MainWindowController::Window : public QWidget
{
public:
    void releaseNativeWindow()
    {
        if (!isVisible() && testAttribute(Qt::WA_WState_Created))
            destroy();
    }
};

MainWindowController::MainWindowController(std::shared_ptr<ServiceChecker> serviceChecker, Actions actions)
    : m_statusView(new AppStatusView), m_actions(std::move(actions)), m_window(std::make_unique<Window>())
{
    QWidget* window = m_window.get();
    window->setObjectName("mainWindow");
    window->setWindowTitle(QStringLiteral("KelvoStatus"));
    window->setPalette(lightPalette());
    window->setAutoFillBackground(true);
    // Hidden, not deleted, by its close button.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Its rows and buttons are placed from the left and its texts read left to right, so a
    // right-to-left layout keeps the whole window as it is rather than mirroring parts of it.
    window->setLayoutDirection(Qt::LeftToRight);

    auto* refresh = makeButton(QString::fromUtf8("\u27F3"), QStringLiteral("Refresh Now"), "refreshButton");
    auto* minimize = makeButton(QStringLiteral("_"), QStringLiteral("Minimize to Status Bar"), "minimizeButton");
    QObject::connect(refresh, &QToolButton::clicked, window, [this] { didTapRefresh(); });
    QObject::connect(minimize, &QToolButton::clicked, window, [this] { didTapMinimize(); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(buttonInset, 0, 0, buttonInset);
    buttons->setSpacing(buttonSpacing);
    buttons->addWidget(refresh, 0, Qt::AlignVCenter);
    buttons->addWidget(minimize, 0, Qt::AlignVCenter);

    auto* content = new QWidget;
    content->setObjectName("mainContent");
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_statusView, 0, 0);
    grid->addLayout(buttons, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->setRowStretch(0, 1);
    // The content keeps its size, and the window is as large as the content and a menu bar
    // above it: neither the user nor the layout resizes it. Only a screen too small for it
    // makes it smaller (fitToScreen).
    content->setFixedSize(contentWidth, contentHeight);
    m_content = content;
    auto* frame = new QVBoxLayout(window);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    frame->addWidget(content);
    centre();
    x11::setSticky(window, true);

    m_visibilityWatch = std::make_unique<VisibilityWatch>(
        [this] {
            m_window->releaseNativeWindow();
            if (m_actions.onVisibilityChanged)
                m_actions.onVisibilityChanged();
        },
        [this] { m_hiddenAt = m_window->geometry().topLeft(); });
    window->installEventFilter(m_visibilityWatch.get());
    m_frameWatch = std::make_unique<FrameWatch>([this] {
        // The window manager's frame is known now: once after each show, fit and keep inside.
        if (std::exchange(m_checkFrameAfterShow, false))
            keepOnScreen();
    });
    window->installEventFilter(m_frameWatch.get());

    m_statusView->bindTo(std::move(serviceChecker));
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::show()
{
    QWidget* window = m_window.get();
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible()) {
        // Its client area goes back where it stood. A new native window knows no frame yet: a
        // frame position would be taken for the client's, and each return would creep up by
        // the title bar's height under some window managers (mutter).
        if (m_hiddenAt)
            window->setGeometry(QRect(*m_hiddenAt, window->size()));
        fitToScreen();
        m_checkFrameAfterShow = true;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindowController::hide()
{
    if (m_window)
        m_window->hide();
}

bool MainWindowController::isVisible() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

QWidget* MainWindowController::window() const
{
    return m_window.get();
}

void MainWindowController::setMenuBar(QMenuBar* bar)
{
    m_window->layout()->setMenuBar(bar);
    if (!m_window->isVisible())
        centre();
}

void MainWindowController::fitToScreen()
{
    QScreen* screen = m_window->isVisible() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_window->layout()->activate();
    // The chrome: the menu bar and the window manager's frame, which is known once the window
    // has been shown; before that, a title bar of the style's height is assumed.
    QSize chrome = m_window->frameGeometry().size() - m_content->size();
    if (m_window->frameGeometry() == m_window->geometry())
        chrome += QSize(0, m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize fitted = fittedContent(QSize(contentWidth, contentHeight), x11::primaryWorkArea(*screen).size(), chrome);
    if (fitted != m_content->size()) {
        m_content->setFixedSize(fitted);
        m_window->layout()->activate();
    }
}

void MainWindowController::centre()
{
    fitToScreen();
    m_window->layout()->activate();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_window->size(), x11::primaryWorkArea(*screen)));
}

void MainWindowController::keepOnScreen()
{
    fitToScreen();
    const QRect frame = m_window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = m_window->screen();
    if (!screen)
        return;
    const QRect kept = keptInside(frame, screen->availableGeometry());
    if (kept != frame)
        m_window->move(kept.topLeft());
}

void MainWindowController::didTapRefresh()
{
    if (m_actions.onRefresh)
        m_actions.onRefresh();
}

void MainWindowController::didTapMinimize()
{
    if (m_actions.onMinimizeToStatusBar)
        m_actions.onMinimizeToStatusBar();
}

} // namespace kelvo
