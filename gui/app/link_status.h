// The status-bar texts that always say where commands go and which settings file is open.
// The main window gathers what the link state and the transports know into a LinkStatus and
// shows link_status_text of it; file_status_text names the file with a mark for unsaved
// changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QString>

#include "gui/link/tcp_link.h"
#include "core/model/config_image.h"

struct LinkStatus {
    bool tcp = false;
    // Serial: the port's device, whether it is open, and the RS-485 address (32 broadcast).
    std::string device;
    bool port_open = false;
    bool rs485 = false;
    int target_address = 0;
    // TCP/IP client: the device the socket is connected to while the link is up, or the host
    // it is connecting to.
    bool server = false;
    std::optional<TcpPeer> connected;
    std::optional<TcpPeer> connecting;
    // TCP/IP server: whether it listens, how many devices are connected, and the target.
    bool listening = false;
    int devices = 0;
    std::optional<TcpPeer> target;
};

// "RS-232C /dev/ttyS0", "RS-485 /dev/ttyUSB0 05", "TCP/IP 192.168.1.10:9004 接続中",
// "サーバー 2台 → 192.168.1.11:50123", "TCP/IP 未接続", ... (see the definition).
QString link_status_text(const LinkStatus& status);

// "無題" or the file's name, followed by " *" when there are unsaved changes.
QString file_status_text(const std::filesystem::path& file, bool unsaved);

// "192.168.1.11:50123"
QString peer_text(const TcpPeer& peer);
