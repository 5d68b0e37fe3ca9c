/*
 * Keeps window places by watching show, hide and move events through a filter on the application
 * object, which must exist first. A show orders a dialog's Tab stops and moves the window to its
 * stored place, and a hide stores the place at once. A move only queues the window and starts a
 * timer, whose end stores the queued windows that are still visible. The preferences writer is
 * held by reference, so it has to outlive this object.
 */
#include "gui/app/window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <utility>

#include "core/model/preferences.h"

namespace {

// A place is taken when this much of the window's corner lies on a screen.
constexpr int kVisibleCorner = 40;

// The controls of `window` that Tab reaches, in the order it does.
QList<QWidget*> tab_stops(QWidget* window)
{
    // The focus chain is a ring, so the walk ends on coming back to the window. It also passes
    // through widgets that belong to other windows or that Tab skips, and these are left out.
    QList<QWidget*> stops;
    QWidget* widget = window;
    while ((widget = widget->nextInFocusChain()) != window && widget) {
        if (widget->window() == window && (widget->focusPolicy() & Qt::TabFocus))
            stops << widget;
    }
    return stops;
}

// A read-only box takes a click (to select and copy) but no Tab stop; Close is the last stop.
void order_tab_stops(QWidget* window)
{
    // A box set to take no focus at all is left alone, since ClickFocus would give it more than it
    // had.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (edit->isReadOnly() && edit->focusPolicy() != Qt::NoFocus)
            edit->setFocusPolicy(Qt::ClickFocus);
    }
    auto* close = window->findChild<QPushButton*>(QStringLiteral("close"));
    if (!close || close->window() != window)
        return;
    const QList<QWidget*> stops = tab_stops(window);
    if (stops.isEmpty() || stops.constLast() == close)
        return;
    // Finds the last stop other than Close and puts Close after it: A, Close, B becomes A, B,
    // Close. When Close is the only stop, the early return above has already ended the work.
    for (qsizetype i = stops.size() - 1; i >= 0; --i) {
        if (stops[i] != close) {
            QWidget::setTabOrder(stops[i], close);
            return;
        }
    }
}

}  // namespace

WindowPlacement::WindowPlacement(const PreferencesWriter& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences)
{
    moved_timer_.setSingleShot(true);
    moved_timer_.setInterval(kMovedWriteMs);
    connect(&moved_timer_, &QTimer::timeout, this, &WindowPlacement::write_moved);
    qApp->installEventFilter(this);
}

void WindowPlacement::write_moved()
{
    // The queue is emptied before the writes, so a later move queues its window afresh. A window
    // destroyed while it waited reads as null here.
    const QList<QPointer<QWidget>> moved = std::exchange(moved_, {});
    for (const QPointer<QWidget>& window : moved) {
        if (window && window->isVisible())
            remember(window);
    }
}

QString WindowPlacement::key_of(const QWidget* window)
{
    // The key comes from the class name, so windows of one class share one place, and renaming a
    // class loses the place stored for it.
    return QStringLiteral("pos_") + QString::fromLatin1(window->metaObject()->className());
}

QString WindowPlacement::place_text(QPoint place)
{
    return QStringLiteral("%1,%2").arg(place.x()).arg(place.y());
}

std::optional<QPoint> WindowPlacement::parse_place(const QString& text)
{
    // Spaces around a number are accepted, as in "120, 80"; "120" and "1,2,3" fail on the count of
    // parts.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool x_ok = false;
    bool y_ok = false;
    const int x = parts[0].trimmed().toInt(&x_ok);
    const int y = parts[1].trimmed().toInt(&y_ok);
    if (!x_ok || !y_ok)
        return std::nullopt;
    return QPoint(x, y);
}

std::optional<QPoint> WindowPlacement::stored_place(const QWidget* window) const
{
    const std::optional<std::string> text = tqz::read_preference(preferences_.file(),
                                                                 key_of(window).toStdString());
    if (!text)
        return std::nullopt;
    const std::optional<QPoint> place = parse_place(QString::fromStdString(*text));
    if (!place)
        return std::nullopt;
    // A screen that has gone since (a second monitor) does not take the window with it.
    const QRect corner(*place, QSize(kVisibleCorner, kVisibleCorner));
    // The whole corner square must fit on one screen: with an available area of 1920 by 1080 at
    // 0,0, x = 1880 is kept and x = 1881 is refused.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersected(corner).size() == corner.size())
            return place;
    }
    return std::nullopt;
}

void WindowPlacement::remember(const QWidget* window) const
{
    // pos() and move() both count the window frame, so a stored place comes back unshifted;
    // geometry() would leave the frame out.
    const QString text = place_text(window->pos());
    const std::string key = key_of(window).toStdString();
    if (tqz::read_preference(preferences_.file(), key) == text.toStdString())
        return;
    // A place that cannot be kept is no reason to stop the operator with a box.
    const tqz::PreferenceWriteResult result = preferences_.write(key, text.toStdString());
    if (!result.ok)
        qWarning("tqz470nrv: the window's place was not kept: %s", result.error.c_str());
}

bool WindowPlacement::is_placed(const QWidget* widget)
{
    if (!widget->isWindow() || qobject_cast<const QMessageBox*>(widget) ||
        qobject_cast<const QFileDialog*>(widget))
        return false;
    // Menus, combo box lists and tool tips are windows to Qt too, but of other types, and drop out
    // here.
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

void WindowPlacement::shown(QWidget* window)
{
    if (qobject_cast<QDialog*>(window))
        order_tab_stops(window);
    if (const std::optional<QPoint> place = stored_place(window))
        window->move(*place);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Move) {
            if (widget->isWindow() && widget->isVisible() && is_placed(widget) && !moved_.contains(widget)) {
                moved_.append(widget);
                // Reached only when a window joins the queue, so the further moves of one drag do
                // not put the write off. Another window joining restarts the wait for both.
                moved_timer_.start();
            }
        } else if (is_placed(widget) && !event->spontaneous()) {
            // Spontaneous events come from the window system, as when a window is minimized or
            // brought back, and count as neither opening nor closing.
            if (type == QEvent::Show) {
                shown(widget);
            } else {
                // The place is stored right here, so the timer has nothing left to do for this
                // window.
                moved_.removeAll(widget);
                remember(widget);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
