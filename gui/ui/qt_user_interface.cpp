#include "ui/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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

}  // namespace

void QtUserInterface::message(std::string_view caption, std::string_view text, tqz::BoxIcon icon,
                              bool beep)
{
    if (beep)
        QApplication::beep();
    QMessageBox box(box_icon(icon), utf8(caption), utf8(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtUserInterface::ask(std::string_view caption, std::string_view text)
{
    QMessageBox box(QMessageBox::Question, utf8(caption), utf8(text),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserInterface::choose_open_file(const QString& title, const QString& filters)
{
    const QString name = QFileDialog::getOpenFileName(owner_, title, QString(), filters);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtUserInterface::choose_save_file(const QString& title, const QString& filters)
{
    const QString name = QFileDialog::getSaveFileName(owner_, title, QString(), filters);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
