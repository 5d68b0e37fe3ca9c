// The line under a failure's own text that tells the operator where and why: the port as the
// operator named it and its device, the slave address on RS-485, the device's address and
// port on TCP/IP, the server slot; and what became of the command ("から応答がありません",
// "との接続が切れました", the meaning of an error code). Built from the failure and the link
// as they are when it is reported, the same for the program's boxes and the tool.
#pragma once

#include <string>
#include <string_view>

#include "core/link/link_outcomes.h"
#include "core/link/link_state.h"
#include "core/model/config_image.h"

namespace tqz {

// "COM1 (/dev/ttyUSB0)", or "COM1" when the device is not known.
std::string serial_port_text(int com_port, std::string_view device);

// "スロット 3 (192.168.1.20:50123)": a device slot of the server role.
std::string server_slot_text(const LinkState& link, int slot);

// Where commands go now: "COM1 (/dev/ttyS0)", "COM2 (/dev/ttyUSB0) アドレス 05",
// "COM1 (/dev/ttyS0) 同報 (FF)", "127.0.0.1:9004", "スロット 3 (192.168.1.20:50123)".
std::string link_place_text(const LinkState& link, const ConfigImage& image);

// The second line of the box for `failure` (one line, no line end).
std::string failure_detail(const LinkFailure& failure, const LinkState& link, const ConfigImage& image);

// The box's whole text: the failure's first line, the detail, the rest of the failure's own
// text, and for a command of a run that got no answer the step and the start of the command
// ("ステップ 3: CA001…").
std::string failure_box_text(const LinkFailure& failure);

}  // namespace tqz
