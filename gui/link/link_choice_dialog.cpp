#include "link/link_choice_dialog.h"

#include <string>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

LinkChoiceDialog::LinkChoiceDialog(const DialogContext& context, const QString& template_caption, QWidget* parent)
    : SettingsDialog(context, template_caption, Replies::ignored, parent), layout_(new QVBoxLayout(this))
{
    reset_corner_clicks();
}

void LinkChoiceDialog::add_choice(const QString& group, const QString& name, const QStringList& entries,
                                  int& field, std::string_view key, bool locked)
{
    auto* combo = make_combo(name, entries, locked ? -1 : field,
                             [this, &field, key = std::string(key)](int index) {
                                 field = index;
                                 context().preferences.write(key, index);
                             }, this);
    combo->setEnabled(!locked);
    layout_->addWidget(make_group(group, combo, nullptr));
}

void LinkChoiceDialog::add_set_button()
{
    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    layout_->addWidget(set, 0, Qt::AlignRight);
}
