// The yardstick for the program's resident memory: a bare Qt Widgets window with a tray item,
// nothing else. bench/program_budget.sh runs it beside the program on the same desktop and
// gives the program's memory as a multiple of this one's.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("K"));
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QLabel window(QStringLiteral("a bare window"));
    window.resize(720, 420);
    window.show();
    return app.exec();
}
