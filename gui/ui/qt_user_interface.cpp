#include "gui/ui/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include "gui/link/first_link_dialog.h"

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

// Room the window manager takes beside a caption: the icon and the buttons of the title bar.
constexpr int kTitleBarRoom = 160;

// A box at least as wide as its caption needs, so that the window manager does not cut it
// ("S…" for "Success"): a spacer row under the box's own layout, which QMessageBox's sizing
// takes into account.
void keep_caption_whole(QMessageBox* box)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    QFont title_font = box->font();
    title_font.setBold(true);  // the title bars of the common desktops
    const int width = QFontMetrics(title_font).horizontalAdvance(box->windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Runs `box` application modal and returns the button pressed. It is shown over the window
// it belongs to; should that window go while the box is open, the box goes with it.
int run_box(QMessageBox* created)
{
    const QPointer<QMessageBox> box(created);
    box->setWindowModality(Qt::ApplicationModal);
    keep_caption_whole(box);
    const FocusReturn focus_return;
    const int result = box->exec();
    delete box.data();
    return result;
}

}  // namespace

FocusReturn::FocusReturn() : widget_(QApplication::focusWidget()), window_(QApplication::activeWindow()) {}

FocusReturn::~FocusReturn()
{
    // The window and the control the operator was in, unless they went meanwhile.
    if (window_ && window_->isVisible()) {
        window_->activateWindow();
        window_->raise();
    }
    if (widget_ && widget_->isVisible() && widget_->isEnabled())
        widget_->setFocus(Qt::OtherFocusReason);
}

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

int QtUserInterface::choose(std::string_view caption, std::string_view text,
                            const std::vector<std::string>& buttons, int escape)
{
    auto* box = new QMessageBox(QMessageBox::Question, utf8(caption), utf8(text), QMessageBox::NoButton,
                                box_owner());
    std::vector<QPushButton*> pressed;
    for (const std::string& label : buttons) {
        // The roles only order the buttons as the desktop does; the answer is the button.
        const QMessageBox::ButtonRole role = pressed.empty() ? QMessageBox::AcceptRole
                                             : static_cast<int>(pressed.size()) == escape
                                                 ? QMessageBox::RejectRole
                                                 : QMessageBox::DestructiveRole;
        pressed.push_back(box->addButton(utf8(label), role));
    }
    if (!pressed.empty())
        box->setDefaultButton(pressed.front());
    if (escape >= 0 && escape < static_cast<int>(pressed.size()))
        box->setEscapeButton(pressed[static_cast<std::size_t>(escape)]);
    const QPointer<QMessageBox> guard(box);
    box->setWindowModality(Qt::ApplicationModal);
    keep_caption_whole(box);
    const FocusReturn focus_return;
    box->exec();
    int answer = escape;
    if (guard) {
        for (std::size_t i = 0; i < pressed.size(); ++i) {
            if (box->clickedButton() == pressed[i])
                answer = static_cast<int>(i);
        }
        delete box;
    }
    return answer;
}

std::optional<QString> QtUserInterface::choose_open_file(const QString& title, const QString& filters)
{
    const FocusReturn focus_return;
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
    const FocusReturn focus_return;
    const QString name = QFileDialog::getSaveFileName(box_owner(), title, proposed_name, filters);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<FirstLinkChoice> QtUserInterface::choose_first_link()
{
    FirstLinkDialog dialog(box_owner());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
