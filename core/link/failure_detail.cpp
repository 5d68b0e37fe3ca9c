/*
 * Turns a failure and the current link state into operator text. link_place_text names the serial
 * port, host or server slot; failure_detail adds what went wrong there; failure_box_text then
 * merges a detail already stored in the failure with the failure's own lines. Host and slot
 * numbers are range-checked before they index their tables, so an unset selection yields a
 * sentence instead of a bad read.
 */
#include "core/link/failure_detail.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/link/commands.h"
#include "core/model/escaped_text.h"
#include "core/model/field_encoding.h"
#include "core/model/preferences.h"

namespace tqz {

namespace {

constexpr std::size_t kShownCommand = 24;

// A command as the box shows it: escaped, a long one (a title, a glyph) by its start.
std::string shown_command(std::string_view command)
{
    // Cut before escaping, so no escape sequence is split; the shown text can therefore be longer
    // than 24 characters.
    std::string text = escape_bytes(command.substr(0, kShownCommand));
    if (command.size() > kShownCommand)
        text += "…";
    return text;
}

// ": ADT010" after a why, or nothing when no command was concerned.
std::string for_command(std::string_view command)
{
    return command.empty() ? std::string() : ": " + shown_command(command);
}

struct CodeMeaning {
    std::string_view code;
    std::string_view meaning;
};

// The error codes by the names the device's documentation gives them.
constexpr std::array<CodeMeaning, 4> kCodeMeanings{{
    {"E0", "Framing Error"},
    {"E1", "Parity Error"},
    {"E2", "Over Run Error"},
    {"E3", "Command Error"},
}};

std::string code_of(std::string_view line)
{
    // Compares only the start of the line, so a trailing CR LF does no harm: "E3" plus CR LF gives
    // "E3 (Command Error)".
    for (const CodeMeaning& entry : kCodeMeanings) {
        if (line.substr(0, entry.code.size()) == entry.code)
            return std::string(entry.code) + " (" + std::string(entry.meaning) + ")";
    }
    return "エラー";
}

bool server_slot_in_use(const LinkState& link, int slot)
{
    // Checked before the index below; slot 0 counts as no device slot.
    if (slot < 1 || slot > kMaxServerDevices)
        return false;
    const ClientSlot& entry = link.clients[static_cast<std::size_t>(slot)];
    // A single space also counts as no address.
    return entry.in_use && !entry.address.empty() && entry.address != " ";
}

std::string not_connected(const LinkState& link, const ConfigImage& image)
{
    if (is_server(link))
        return "サーバーが待ち受けていません。TCP/IP の設定で接続してください";
    const int selected = link.select_number;
    // The smaller of the list count and kMaxHosts is the limit, so a selection at or past either
    // one counts as unselected.
    if (selected < 0 || selected >= std::min(link.list_count, kMaxHosts))
        return "接続先が選ばれていません。TCP/IP の設定で接続先を選んで接続してください";
    return link_place_text(link, image) + " に接続していません。TCP/IP の設定で接続してください";
}

}  // namespace

std::string serial_port_text(int com_port, std::string_view device)
{
    // com_port counts from zero and is clamped first: 1 gives COM2, 7 gives COM6, -1 gives COM1.
    std::string text = "COM" + std::to_string(std::clamp(com_port, 0, 5) + 1);
    if (!device.empty())
        text += " (" + std::string(device) + ")";
    return text;
}

std::string server_slot_text(const LinkState& link, int slot)
{
    const std::string text = "スロット " + std::to_string(slot);
    if (!server_slot_in_use(link, slot))
        return text + " (接続している機器はありません)";
    return text + " (" + client_peer_text(link.clients[static_cast<std::size_t>(slot)]) + ")";
}

std::string link_place_text(const LinkState& link, const ConfigImage& image)
{
    if (is_serial(link)) {
        std::string text = serial_port_text(link.com_port, link.serial_device);
        if (is_rs485(link))
            text += targets_broadcast(link) ? std::string(" 同報 (FF)")
                                            : " アドレス " + two_digits(link.target_address);
        return text;
    }
    const int selected = link.select_number;
    if (is_server(link)) {
        if (selected < 1 || selected > kMaxServerDevices)
            return "サーバー (機器が選ばれていません)";
        return server_slot_text(link, selected);
    }
    if (selected < 0 || selected >= std::min(link.list_count, kMaxHosts))
        return "TCP/IP (接続先が選ばれていません)";
    // The address comes from the link's host list but the port from the image, the same for every
    // host.
    const auto port = static_cast<std::uint16_t>(preference_to_int(image.port_number));
    return dotted_address(link.host_list[static_cast<std::size_t>(selected)]) + ":" + std::to_string(port);
}

std::string failure_detail(const LinkFailure& failure, const LinkState& link, const ConfigImage& image)
{
    const std::string place = link_place_text(link, image);
    switch (failure.kind) {
    case LinkFailureKind::not_connected:
        return not_connected(link, image);
    case LinkFailureKind::send_failed:
        // An empty slot means there was no one to send to, so the operator is told to choose a
        // destination instead of that a connection was lost.
        if (is_server(link) && !server_slot_in_use(link, link.select_number))
            return "スロット " + std::to_string(link.select_number) +
                   " に接続している機器はありません。TCP/IP の設定で送り先を選んでください";
        return place + " との接続が切れました";
    case LinkFailureKind::answer_timeout:
        // A close outranks a reply cut short, and both outrank the timeout text.
        if (failure.connection_closed)
            return place + " との接続が切れました";
        if (link.reply_cut_short != 0)
            return place + " からの応答が途中で途切れました";
        return place + " から " + std::to_string(link.tcp_reply_wait_ms) + " ms 以内に応答がありません";
    case LinkFailureKind::no_connect:
        return place + " から応答がありません";
    case LinkFailureKind::error_reply:
        return place + " が " + code_of(failure.line) + " を返しました" + for_command(failure.command);
    case LinkFailureKind::negative:
        return place + " が GN (今のモードでは受け付けません) を返しました" + for_command(failure.command);
    case LinkFailureKind::menu:
        return place + " はメニューを表示しています。機器のメニューを閉じてください";
    case LinkFailureKind::reply_error:
    case LinkFailureKind::glyph_of_another_code:
        return place + " の応答を読めません" + for_command(failure.command);
    case LinkFailureKind::broadcast_read_refused:
        return place + ": 同報には機器が応答しません";
    case LinkFailureKind::glyph_run_stopped:
        // With the link ready the place alone is enough; when it is not, the operator gets the
        // connection advice instead.
        return link_ready(link) ? place : not_connected(link, image);
    }
    // Every listed kind returns above; this covers a value outside the enumeration.
    return place;
}

std::string failure_box_text(const LinkFailure& failure)
{
    // Without a line end, end is npos and substr takes the whole text.
    const std::size_t end = failure.text.find('\n');
    std::string text = failure.text.substr(0, end);
    if (!failure.detail.empty())
        text += "\n" + failure.detail;
    // The rest begins with its own line end, so none is added: lines A and B with detail D become
    // A, D, B.
    if (end != std::string::npos)
        text += failure.text.substr(end);
    if (failure.kind == LinkFailureKind::no_connect && failure.step > 0)
        text += "\nステップ " + std::to_string(failure.step) + ": " + shown_command(failure.command);
    return text;
}

}  // namespace tqz
