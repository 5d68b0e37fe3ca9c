// The one way the program talks to the operator outside its windows: message boxes and
// questions (the core's Prompter) and the file dialogs. The program shows real boxes
// (QtUserInterface); the tests answer from a queue without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/link/prompter.h"

class QWidget;

// The first start's answer: where the device is.
struct FirstLinkChoice {
    bool tcp = false;
    std::string device;  // the serial device, when not TCP/IP
};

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

    // A question with buttons of its own, `buttons` in order, the first the default one; Esc
    // and the window's close box answer `escape`. Returns the index of the button pressed.
    // An interface without buttons of its own asks Yes (the first button) or No (`escape`).
    virtual int choose(std::string_view caption, std::string_view text,
                       const std::vector<std::string>& buttons, int escape)
    {
        (void)buttons;
        return ask(caption, text) ? 0 : escape;
    }
    // The first start (no preferences file yet): the serial ports of the system and TCP/IP
    // to choose from; nullopt when the operator cancelled.
    virtual std::optional<FirstLinkChoice> choose_first_link() { return std::nullopt; }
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
