/*
 * Common part of the TCP/IP dialogs: it builds the port controls, copies each edit of the port
 * into the config image and ties the dialog to the link. A derived constructor lays out its
 * controls before it calls attach_to_link; done detaches the dialog and saves the port.
 */
#include "gui/link/tcp_link_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/link/tcp_link.h"
#include "core/model/preferences.h"

TcpLinkDialog::TcpLinkDialog(const DialogContext& context, const QString& template_caption, QWidget* parent)
    : SettingsDialog(context, template_caption, Replies::ignored, parent)
{
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("port"));
    port_->setAccessibleName(QStringLiteral("Port Number"));
    connect_ = make_button(QStringLiteral("connect"), QStringLiteral("接続"), this);
    disconnect_ = make_button(QStringLiteral("disconnect"), QStringLiteral("切断"), this);
    // White space typed around the number is no part of it: the port is used, and written
    // to the preferences, without it.
    connect(port_, &QLineEdit::textChanged, this,
            [this](const QString& text) { image().port_number = text.trimmed().left(5).toStdString(); });
    reset_corner_clicks();
}

TcpLinkDialog::~TcpLinkDialog()
{
    // Covers a dialog deleted without done; after done this second detach changes nothing.
    context().tcp.detach(this);
}

void TcpLinkDialog::attach_to_link()
{
    context().tcp.attach(this);
}

QGroupBox* TcpLinkDialog::make_port_group()
{
    auto* box = new QGroupBox(QStringLiteral("Port Number"), this);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(port_);
    layout->addWidget(connect_);
    layout->addWidget(disconnect_);
    return box;
}

void TcpLinkDialog::show_port_number()
{
    // The limit is set before the text, so a longer stored text is cut to five characters.
    port_->setMaxLength(5);
    port_->setText(QString::fromStdString(image().port_number));
}

void TcpLinkDialog::done(int result)
{
    context().tcp.detach(this);
    write_preference(tqz::kKeyPortNumber, image().port_number);
    SettingsDialog::done(result);
}
