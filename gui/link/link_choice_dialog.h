// What the three link dialogs share: each choice is a group box with one combo whose
// selection is stored in the link state and written to the preferences at once, and a
// "設定" button that only closes the dialog (the choice stands already). Nothing is sent.
#pragma once

#include <functional>
#include <string_view>

#include <QStringList>

#include "gui/dialogs/settings_dialog.h"

class QVBoxLayout;

class LinkChoiceDialog : public SettingsDialog {
    Q_OBJECT
protected:
    LinkChoiceDialog(const DialogContext& context, const QString& template_caption, QWidget* parent);

    // A choice stored in `field` and written under `key`, then `changed` runs (the serial
    // port follows the interface and the COM port at once). A locked choice (the interface
    // and the role while a TCP/IP link is up) is disabled and shows no selection.
    QComboBox* add_choice(const QString& group, const QString& name, const QStringList& entries, int& field,
                          std::string_view key, bool locked = false, std::function<void()> changed = {});

    // Any other row, below the ones before.
    void add_row(QWidget* row);

    // The "設定" button below the choices; the dialog then takes its final, fixed size.
    void add_set_button();

private:
    QVBoxLayout* layout_;
};
