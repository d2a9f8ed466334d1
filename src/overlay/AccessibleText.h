#pragma once

// What assistive technology is told of the program's own views: their roles (a lamp is a
// picture, the marquee a text, the announcer a notification), their names and descriptions,
// and the announcement of a change.

#include <QString>
#include <QWidget>

namespace kelvo {

namespace accessibleText {

// Gives the lamps, the marquee and the announcer their roles; once per process, before the
// first of them is asked for.
void installRoles();

// Sets the name and the description where they differ from what the widget has; each change
// reaches listeners as one event.
void describe(QWidget* widget, const QString& name, const QString& description = QString());

} // namespace accessibleText

// An empty notification object beside a view's lamps: a change of a light is said through it,
// as screen readers speak a notification that shows, while the view's window is on screen.
class StatusAnnouncer : public QWidget
{
    Q_OBJECT
public:
    explicit StatusAnnouncer(QWidget* parent);
    void announce(const QString& text);
};

} // namespace kelvo
