// Keeps a slave-address combo showing where commands go. The target address is one value
// shared by every dialog; a dialog opened over this one (a glyph editor over its list, say)
// may change it, and the link dialogs may change whether an address is used at all. Each time
// the combo's window becomes usable again (a dialog over it ended, it is activated or shown),
// the combo selects target_address again, or is disabled without selection when the link
// uses no slave address. Selecting there stores nothing.
#pragma once

#include <QObject>

class QComboBox;

namespace tqz {
struct LinkState;
}

class SlaveAddressFollower : public QObject {
    Q_OBJECT
public:
    // Follows for as long as `combo` lives (it becomes the follower's parent).
    SlaveAddressFollower(QComboBox* combo, const tqz::LinkState& link);

    // Shows the link's target in the combo now.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* combo_;
    const tqz::LinkState& link_;
};
