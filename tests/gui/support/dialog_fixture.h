// Dialogs in process, without a device: a DialogContext on the core's fake link, a recording
// user interface, a recording TCP/IP link and a preferences file in a temporary folder. The
// link starts on RS-232C over serial, so a Set button's command is the last entry of
// io.serial_frames. Reply notifications go to the reply window as in the program (a queued
// call): script io.tcp_replies and let events run.
//
//     DialogFixture f;
//     DateTimeDialog dialog(f.context);
//     dialog.findChild<QPushButton*>("set_date_range")->click();
//     QCOMPARE(f.io.serial_frames.back(), "TSDR1\r\n");
//
// The send-all dialog's "送信前にバックアップ" starts unticked here (a key of the preferences
// file); the tests of the backup tick it.
//
// End-to-end tests of the links stay against the simulator (TestEnvironment, SimRunner).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTimer>

#include "gui/app/preferences_writer.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/reply_windows.h"
#include "gui/glyphs/glyph_workspace.h"
#include "gui/link/reentrancy_guard.h"
#include "gui/link/serial_link.h"
#include "gui/link/tcp_link.h"
#include "recording_ui.h"
#include "support/fake_link_io.h"

// Records what the TCP/IP dialogs ask of the link; answers with the results set here.
class RecordingTcpLink : public TcpLink {
public:
    bool tcp_connect(SocketWindow* window) override;
    bool tcp_listen(SocketWindow* window) override;
    void tcp_close_all() override;
    void attach(SocketWindow* window) override { attached = window; }
    void detach(SocketWindow* window) override
    {
        if (attached == window)
            attached = nullptr;
    }
    bool listening() const override { return is_listening; }
    std::optional<TcpPeer> connected_client() const override { return client; }

    SocketWindow* attached = nullptr;
    bool is_listening = false;
    std::optional<TcpPeer> client;
    int connects = 0;
    int listens = 0;
    int close_alls = 0;
    SocketWindow* last_window = nullptr;
    bool connect_result = true;
    bool listen_result = true;
};

// Records how often the link dialogs make the serial port follow their choices.
class RecordingSerialLink : public SerialLink {
public:
    void follow_link_settings() override { ++follows; }
    std::string device_of(int com_port) const override { return "/dev/ttyS" + std::to_string(com_port); }
    bool is_open() const override { return open; }

    int follows = 0;
    bool open = true;
};

// The core's fake transport in the dialogs' fixture.
class DialogLinkIo : public tqz::test::FakeLinkIo {
public:
    explicit DialogLinkIo(ReplyWindows&) {}
};

struct DialogFixture {
    DialogFixture();

    // The fake device never answers: as the reply time-out would (without its box), every
    // command sent stops being owed a reply, so that runs end.
    void device_stays_silent();
    QTimer silence;

    // Serial link, RS-232C (0) or RS-485 (1) with `target_address`.
    void use_serial(int rs_control, int target_address = 0);
    // TCP/IP client link, connected: commands go to io.tcp_commands, replies come from
    // io.tcp_replies.
    void use_tcp();
    // A line from the device on the serial link, dispatched as the serial transport does
    // (the reply window hears of it).
    tqz::DispatchResult serial_reply(std::string_view line);

    std::filesystem::path preferences_file() const { return preferences.file(); }

    QTemporaryDir dir;
    tqz::ConfigImage image;
    tqz::LinkState link;
    RecordingUserInterface ui;
    ReentrancyGuard guard;
    ReplyWindows reply_windows{guard, ui};
    DialogLinkIo io{reply_windows};
    RecordingTcpLink tcp;
    RecordingSerialLink serial;
    PreferencesWriter preferences;
    tqz::Session session{image, link, io, ui, nullptr, &reply_windows};
    GlyphWorkspace glyphs;
    tqz::PageChoices page_choices;
    DialogContext context{session, guard, reply_windows, preferences, tcp, serial, ui, glyphs, page_choices};
};
