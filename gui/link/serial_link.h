// What the link dialogs need of the serial port: it follows the interface, the COM port and
// the COM port's device as soon as the operator chooses them. The program's SerialTransport
// implements it; dialog tests record the calls.
#pragma once

#include <string>

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // With the serial interface the device of `com_port` is opened when it is not the one
    // open already (the port open before is closed first; a device that does not open shows
    // "Miss! File Open" with the reason); with TCP/IP the port is closed.
    virtual void follow_link_settings() = 0;

    // The device file of COM port `com_port` (0..5): the "comN_device" key, else /dev/ttySn.
    virtual std::string device_of(int com_port) const = 0;

    // Whether the port is open, so that a command can go out on it.
    virtual bool is_open() const = 0;
};
