/*
 * Keeps the whole connection in memory: the recording link counts calls and hands back preset
 * results, while the fixture switches between serial and TCP/IP by rewriting fields of one shared
 * link state.
 */
#include "dialog_fixture.h"

#include "core/link/link_state.h"
#include "core/link/reply_dispatch.h"
#include "core/model/config_image.h"
#include "core/model/preferences.h"

bool RecordingTcpLink::tcp_connect(SocketWindow* window)
{
    ++connects;
    last_window = window;
    return connect_result;
}

bool RecordingTcpLink::tcp_listen(SocketWindow* window)
{
    ++listens;
    last_window = window;
    // A failed listen doesn't end an earlier one: with is_listening true and listen_result false,
    // this returns false but listening() stays true until tcp_close_all().
    is_listening = is_listening || listen_result;
    return listen_result;
}

void RecordingTcpLink::tcp_close_all()
{
    ++close_alls;
    is_listening = false;
    client.reset();
}

// dir is declared before preferences, so the temporary folder exists when this path is built.
DialogFixture::DialogFixture()
    : preferences(std::filesystem::path(dir.path().toStdString()) / std::string(tqz::kPreferencesFileName))
{
    tqz::reset_link_state(link);
    tqz::reset_config_image(image, link);
    use_serial(0);
    // The send-all dialog sends without reading the device first; its backup's tests tick it.
    tqz::write_preference(preferences.file(), tqz::kKeyBackupBeforeSend, 0);
}

void DialogFixture::use_serial(int rs_control, int target_address)
{
    link.interface_kind = 0;
    link.rs_control = rs_control;
    link.target_address = target_address;
}

tqz::DispatchResult DialogFixture::serial_reply(std::string_view line)
{
    return tqz::dispatch_serial_reply(session, line);  // the reply window hears of it
}

void DialogFixture::device_stays_silent()
{
    // Repeats because a run can send another command after each clearing; ticks arrive only while
    // events run.
    QObject::connect(&silence, &QTimer::timeout, [this] {
        link.owed.clear();
        link.expect_reply = 0;
    });
    silence.start(1);
}

void DialogFixture::use_tcp()
{
    // use_serial() resets interface_kind but leaves tcp_connected at 1.
    link.interface_kind = 1;
    link.client_server = 0;
    link.tcp_connected = 1;
}
