/*
 * Builds the shared parts of a link dialog from top to bottom in one layout. A derived constructor
 * adds its choices and other rows first and calls add_set_button last, since that call fixes the
 * dialog's size.
 */
#include "gui/link/link_choice_dialog.h"

#include <string>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/ui/dialog_size.h"

LinkChoiceDialog::LinkChoiceDialog(const DialogContext& context, const QString& template_caption,
                                   QWidget* parent)
    : SettingsDialog(context, template_caption, Replies::ignored, parent), layout_(new QVBoxLayout(this))
{
    reset_corner_clicks();
}

QComboBox* LinkChoiceDialog::add_choice(const QString& group, const QString& name, const QStringList& entries,
                                        int& field, std::string_view key, bool locked,
                                        std::function<void()> changed)
{
    // The handler keeps a reference to field, which must therefore outlive the combo, but its own
    // copy of key, since a string_view does not own its text. The field and the preference are
    // updated before changed runs, so the callback already finds the new value.
    auto* combo = make_combo(
        name, entries, locked ? -1 : field,
        [this, &field, key = std::string(key), changed = std::move(changed)](int index) {
            field = index;
            write_preference(key, index);
            if (changed)
                changed();
        },
        this);
    combo->setEnabled(!locked);
    add_row(make_group(group, combo, nullptr));
    return combo;
}

void LinkChoiceDialog::add_row(QWidget* row)
{
    layout_->addWidget(row);
}

void LinkChoiceDialog::add_set_button()
{
    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    layout_->addWidget(set, 0, Qt::AlignRight);
    fix_dialog_size(this);
}
