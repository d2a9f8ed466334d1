#include "windows/MainWindowController.h"

#include "platform/x11/WindowHints.h"
#include "windows/AppStatusView.h"
#include "windows/LightPalette.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace kelvo {

namespace {

constexpr int buttonInset = 8;
constexpr int buttonSpacing = 8;

QToolButton* makeButton(const QString& title, const QString& toolTip, const char* name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont font = button->font();
    font.setPixelSize(15);
    button->setFont(font);
    button->setMinimumSize(32, 24);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

MainWindowController::MainWindowController(std::shared_ptr<ServiceChecker> serviceChecker, Actions actions)
    : m_statusView(new AppStatusView), m_actions(std::move(actions)), m_window(std::make_unique<QWidget>())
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

    auto* content = new QGridLayout(window);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(m_statusView, 0, 0);
    content->addLayout(buttons, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    content->setRowStretch(0, 1);

    // The content keeps its size: the window is not resized by the user or by its layout.
    const QSize size(contentWidth, contentHeight);
    window->setFixedSize(size);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()));
    x11::setSticky(window, true);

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
