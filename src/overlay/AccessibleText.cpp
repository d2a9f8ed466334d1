/*
 * Supplies Qt's accessibility layer with roles, names and change notices for the program's own
 * widgets. installRoles registers a factory that picks a role by class name, describe writes the
 * texts, and StatusAnnouncer uses both to have a change spoken.
 */
#include "overlay/AccessibleText.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kelvo {

namespace {

QAccessibleInterface* roleFactory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The name is the one Qt's meta-object reports, namespace included, so renaming a class means
    // changing its string here too.
    if (className == QLatin1String("kelvo::TrafficLight"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("kelvo::MarqueeView"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("kelvo::StatusAnnouncer"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

} // namespace

void accessibleText::installRoles()
{
    // A local static is initialised once, so each further announcer that calls this adds no second
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
}

void accessibleText::describe(QWidget* widget, const QString& name, const QString& description)
{
    // The description first: a listener that reads both on the name's event finds them agreeing.
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

StatusAnnouncer::StatusAnnouncer(QWidget* parent) : QWidget(parent)
{
    accessibleText::installRoles();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

void StatusAnnouncer::announce(const QString& text)
{
    if (text.isEmpty() || !window()->isVisible())
        return;
    // The text is set before the event goes out, so a listener reacting to it reads the new words.
    accessibleText::describe(this, text);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace kelvo
