// The serial port dialog: COM1..COM6 and RS-232C or RS-485, stored and written to the
// preferences at once. Each COM entry shows the device it stands for ("COM 1 (/dev/ttyS0)");
// the device of the chosen entry can be picked from the serial ports the system has (USB
// adapters by name) or typed, and is kept in the entry's "comN_device" key. A change of the
// COM port or of its device takes effect at once: the port is opened again.
#pragma once

#include <string>

#include <QStringList>

#include "gui/link/link_choice_dialog.h"

class QComboBox;

class SerialPortDialog : public LinkChoiceDialog {
    Q_OBJECT
public:
    explicit SerialPortDialog(const DialogContext& context, QWidget* parent = nullptr);

    // "COM 3 (/dev/ttyUSB0)" for com_port 2.
    static QString com_entry_text(int com_port, const std::string& device);
    // "/dev/ttyUSB0 — FT232R USB UART" for a port the system reports, the path alone when it
    // tells nothing about it.
    static QString device_entry_text(const QString& path, const QString& description);

private:
    QStringList com_entries() const;
    void show_devices();
    void choose_device(const QString& text);

    QComboBox* com_ = nullptr;
    QComboBox* device_ = nullptr;
};
