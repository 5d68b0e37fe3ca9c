// Message boxes and file dialogs on the screen. Boxes are application modal (the Windows
// version used task-modal boxes) and open over the window the operator works in, the dialog
// a box belongs to; the three shared boxes are preceded by the system sound. A box is wide
// enough for its caption, and when it closes the focus goes back to the window and the
// control that had it.
#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/ui/user_interface.h"

// While it lives, remembers the active window and the focused control; when it goes, gives
// them the focus back (unless they went or were hidden meanwhile).
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
};

class QtUserInterface : public UserInterface {
public:
    void message(std::string_view caption, std::string_view text, tqz::BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;
    int choose(std::string_view caption, std::string_view text, const std::vector<std::string>& buttons,
               int escape) override;

    std::optional<QString> choose_open_file(const QString& title, const QString& filters) override;
    using UserInterface::choose_save_file;
    std::optional<QString> choose_save_file(const QString& title, const QString& filters,
                                            const QString& proposed_name) override;
    std::optional<QString> choose_folder(const QString& title) override;

    std::optional<FirstLinkChoice> choose_first_link() override;

    void set_owner(QWidget* owner) override { owner_ = owner; }

    // The window a box or file dialog opens over: the modal dialog open now, else the active
    // window, else the main window.
    QWidget* box_owner() const;

private:
    QPointer<QWidget> owner_;
};
