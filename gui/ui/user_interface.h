// The one way the program talks to the operator outside its windows: message boxes and
// questions (the core's Prompter) and the file dialogs. The program shows real boxes
// (QtUserInterface); the tests answer from a queue without a display.
#pragma once

#include <optional>

#include <QString>

#include "link/prompter.h"

class QWidget;

class UserInterface : public tqz::Prompter {
public:
    // The name of an existing file to open, or nullopt when the operator cancelled.
    // `filters` is in QFileDialog's form ("データ(*.dat);;すべて(*.*)"), the first one chosen.
    virtual std::optional<QString> choose_open_file(const QString& title, const QString& filters) = 0;
    // A name to save under (the dialog has asked before replacing an existing file), or
    // nullopt when the operator cancelled. `proposed_name` is the name the dialog starts with.
    virtual std::optional<QString> choose_save_file(const QString& title, const QString& filters,
                                                    const QString& proposed_name) = 0;
    std::optional<QString> choose_save_file(const QString& title, const QString& filters)
    {
        return choose_save_file(title, filters, QString());
    }

    // An existing folder, or nullopt when the operator cancelled (an interface without a
    // folder dialog cancels).
    virtual std::optional<QString> choose_folder(const QString& title)
    {
        (void)title;
        return std::nullopt;
    }

    // The main window: boxes and file dialogs open over it when no dialog is open.
    virtual void set_owner(QWidget* owner) { (void)owner; }
};
