#include "ui/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace {

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon box_icon(tqz::BoxIcon icon)
{
    switch (icon) {
    case tqz::BoxIcon::error:
        return QMessageBox::Critical;
    case tqz::BoxIcon::warning:
        return QMessageBox::Warning;
    case tqz::BoxIcon::question:
        return QMessageBox::Question;
    case tqz::BoxIcon::none:
        break;
    }
    return QMessageBox::NoIcon;
}

// Runs `box` application modal and returns the button pressed. It is shown over the window
// it belongs to; should that window go while the box is open, the box goes with it.
int run_box(QMessageBox* created)
{
    const QPointer<QMessageBox> box(created);
    box->setWindowModality(Qt::ApplicationModal);
    const int result = box->exec();
    delete box.data();
    return result;
}

}  // namespace

QWidget* QtUserInterface::box_owner() const
{
    // The dialog (or box) the operator works in; the main window when none is open.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return owner_;
}

void QtUserInterface::message(std::string_view caption, std::string_view text, tqz::BoxIcon icon, bool beep)
{
    if (beep)
        QApplication::beep();
    run_box(new QMessageBox(box_icon(icon), utf8(caption), utf8(text), QMessageBox::Ok, box_owner()));
}

bool QtUserInterface::ask(std::string_view caption, std::string_view text)
{
    auto* box = new QMessageBox(QMessageBox::Question, utf8(caption), utf8(text),
                                QMessageBox::Yes | QMessageBox::No, box_owner());
    box->setDefaultButton(QMessageBox::Yes);
    return run_box(box) == QMessageBox::Yes;
}

std::optional<QString> QtUserInterface::choose_open_file(const QString& title, const QString& filters)
{
    const QString name = QFileDialog::getOpenFileName(box_owner(), title, QString(), filters);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtUserInterface::choose_folder(const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(box_owner(), title);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> QtUserInterface::choose_save_file(const QString& title, const QString& filters,
                                                         const QString& proposed_name)
{
    const QString name = QFileDialog::getSaveFileName(box_owner(), title, proposed_name, filters);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
