// The desktop habits every window of the program shares, applied as it is shown: it opens
// where the operator last left it (the main window, each dialog by its kind, the
// communication log), kept in the preferences file under "pos_<kind>" as "x,y"; and Tab stops
// at a read-only box no more and reaches a dialog's Close last. Message boxes and file dialogs
// are left to Qt and the window manager. A window with no stored place, or with a place on no
// screen any more, opens where the window manager puts it. A place is stored when the window
// closes, and a second after it was moved (so that a session that ends the program keeps it).
#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "gui/app/preferences_writer.h"

class QWidget;

class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application from now on (an event filter on qApp).
    explicit WindowPlacement(const PreferencesWriter& preferences, QObject* parent = nullptr);

    // "pos_AlarmDialog": the key of a window's place.
    static QString key_of(const QWidget* window);
    // "120,80" and back; nullopt for anything else.
    static QString place_text(QPoint place);
    static std::optional<QPoint> parse_place(const QString& text);

    // The stored place of `window`, when it lies on a screen.
    std::optional<QPoint> stored_place(const QWidget* window) const;
    // Stores where `window` is now (nothing when it has not moved).
    void remember(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kMovedWriteMs = 1000;

    static bool is_placed(const QWidget* widget);
    void shown(QWidget* window);
    void write_moved();

    const PreferencesWriter& preferences_;
    // Windows moved since their place was last stored.
    QList<QPointer<QWidget>> moved_;
    QTimer moved_timer_;
};
