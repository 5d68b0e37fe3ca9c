// Message boxes and file dialogs on the screen. Boxes are application modal (the Windows
// version used task-modal boxes) and open over the window the operator works in, the dialog
// a box belongs to; the three shared boxes are preceded by the system sound.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/user_interface.h"

class QtUserInterface : public UserInterface {
public:
    void message(std::string_view caption, std::string_view text, tqz::BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;

    std::optional<QString> choose_open_file(const QString& title, const QString& filters) override;
    using UserInterface::choose_save_file;
    std::optional<QString> choose_save_file(const QString& title, const QString& filters,
                                            const QString& proposed_name) override;
    std::optional<QString> choose_folder(const QString& title) override;

    void set_owner(QWidget* owner) override { owner_ = owner; }

    // The window a box or file dialog opens over: the modal dialog open now, else the active
    // window, else the main window.
    QWidget* box_owner() const;

private:
    QPointer<QWidget> owner_;
};
