/*
 * Builds a fixed-size box with an icon, a version text and one button, and ends it with result
 * codes of its own: 1 from the button, 2 from any dismissal.
 */
#include "gui/app/version_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/app/app_images.h"
#include "gui/ui/dialog_size.h"

QString VersionDialog::version_line()
{
    // The macro is joined to the prefix at compile time, so it must expand to a string literal.
    return QStringLiteral("TQZ470NRV Version " TQZ_VERSION_TEXT);
}

VersionDialog::VersionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TQZ470NRVのﾊﾞｰｼﾞｮﾝ情報"));
    auto* icon = new QLabel(this);
    icon->setPixmap(program_icon().pixmap(32, 32));
    auto* text = new QLabel(version_line(), this);
    text->setObjectName(QStringLiteral("version"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(kOk); });

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
    fix_dialog_size(this);
}

void VersionDialog::reject()
{
    // Escape and the title bar's close button end up here; QDialog's own reject() would return 0,
    // which is neither code.
    done(kCancel);
}
