/*
 * Makes the combo re-read the link's target address whenever its window is shown, activated or
 * unblocked. An event filter on that window calls refresh(), which can also be called directly.
 */
#include "gui/dialogs/slave_address_follower.h"

#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>

#include "core/link/link_state.h"

SlaveAddressFollower::SlaveAddressFollower(QComboBox* combo, const tqz::LinkState& link)
    : QObject(combo), combo_(combo), link_(link)
{
    combo->window()->installEventFilter(this);
}

void SlaveAddressFollower::refresh()
{
    // Without the blocker, selecting here would emit the combo's index signals and run their
    // handlers as if the user had chosen.
    const QSignalBlocker blocker(combo_);
    if (tqz::uses_slave_address(link_)) {
        combo_->setEnabled(true);
        combo_->setCurrentIndex(
            link_.target_address >= 0 && link_.target_address < combo_->count() ? link_.target_address : -1);
    } else {
        combo_->setCurrentIndex(-1);
        combo_->setEnabled(false);
    }
}

bool SlaveAddressFollower::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowUnblocked:
    case QEvent::WindowActivate:
    case QEvent::Show:
        refresh();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
