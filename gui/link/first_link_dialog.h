// The first start, before any preferences file exists: instead of opening /dev/ttyS0, the
// program asks where the device is. The list holds the serial ports the system has (USB
// adapters by name) and TCP/IP; the choice is written to the preferences ("Interface",
// "com_port", "com1_device") and the program starts on it. Cancel leaves the preferences
// alone and opens nothing: the link dialogs are there, and the next start asks again.
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "gui/ui/user_interface.h"

class QListWidget;

class FirstLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstLinkDialog(QWidget* parent = nullptr);

    QListWidget* choices() const { return choices_; }
    // The entry chosen; nullopt while none is.
    std::optional<FirstLinkChoice> choice() const;

private:
    QListWidget* choices_ = nullptr;
};
