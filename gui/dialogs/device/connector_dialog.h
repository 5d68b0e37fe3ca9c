// The alarm and the remote dialog share the page assignment of the eight connector inputs:
// one array (connector_page), shown and edited in both, sent by the alarm as "ACA" and by the
// remote as "RCA". This base makes that group for either of them.
#pragma once

#include <QStringList>

#include "gui/dialogs/settings_dialog.h"
#include "core/model/config_image.h"

class QGroupBox;

class ConnectorDialog : public SettingsDialog {
    Q_OBJECT
public:
    // The pages a connector can call up: "001".."256", or "001".."128" in 2-line mode.
    static QStringList page_entries(const tqz::ConfigImage& image);

protected:
    using SettingsDialog::SettingsDialog;

    // The group "コネクター番号割り付け": labels "No.1".."No.8", each with a combo of the pages
    // (object names connector_1..connector_8) showing connector_page, a selection stored at
    // once; and one "設定" (set_connectors) that sends `set`. A stored page beyond the list
    // leaves its combo without selection and is sent as it stands.
    QGroupBox* make_connector_group(SetCommand set);
};
