#include "gui/app/dialog_commands.h"

#include <algorithm>
#include <array>

#include "gui/app/command_ids.h"
#include "gui/app/version_dialog.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/alarm_dialog.h"
#include "gui/dialogs/device/date_time_dialog.h"
#include "gui/dialogs/device/ethernet_dialog.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/remote_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/dialogs/device/slave_address_dialog.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/pages/auto_switch_dialog.h"
#include "gui/dialogs/pages/display_page_dialog.h"
#include "gui/dialogs/pages/glyph_insertion_dialog.h"
#include "gui/dialogs/pages/other_settings_dialog.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/dialogs/pages/title_position_dialog.h"
#include "gui/glyphs/glyph_about_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "core/link/prompter.h"
#include "gui/ui/user_interface.h"
#include "gui/link/client_server_dialog.h"
#include "gui/link/interface_dialog.h"
#include "gui/link/serial_port_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "gui/link/tcp_server_dialog.h"

namespace {

// Every dialog takes (const DialogContext&, QWidget* parent) and is shown modally.
template <class Dialog>
void open(const DialogContext& context, QWidget* parent)
{
    Dialog dialog(context, parent);
    dialog.exec();
}

// "外字一覧": the list of one size.
template <tqz::GlyphSize Size>
void open_glyph_list(const DialogContext& context, QWidget* parent)
{
    GlyphListDialog dialog(context, Size, parent);
    dialog.exec();
}

void open_about_glyphs(const DialogContext&, QWidget* parent)
{
    GlyphAboutDialog dialog(parent);
    dialog.exec();
}

void open_version(const DialogContext&, QWidget* parent)
{
    VersionDialog dialog(parent);
    dialog.exec();
}

// "TCP/IPの設定": the dialog of the role chosen in "クライアント/サーバー".
void open_tcp_ip(const DialogContext& context, QWidget* parent)
{
    if (tqz::is_server(context.link()))
        open<TcpServerDialog>(context, parent);
    else
        open<TcpClientDialog>(context, parent);
}

// "プロトコルの設定": the device's Ethernet settings are reached over the serial line only.
void open_protocol(const DialogContext& context, QWidget* parent)
{
    if (tqz::is_tcp(context.link()))
        tqz::show_error(context.ui, "インターフェースをRS-232Cにしてください。");
    else
        open<EthernetDialog>(context, parent);
}

struct DialogCommand {
    int id;  // the menu item
    DialogOpener open;
    int tool_id = 0;  // its toolbar button, when it has one
};

// To add a dialog: write it on SettingsDialog with the constructor
// `Dialog(const DialogContext& context, QWidget* parent = nullptr)`, put its files in the
// folder of its kind (dialogs/device, dialogs/pages, glyphs, link), include its header above
// and add one line here: `{command::kTheMenuItem, open<TheDialog>}`, or
// `{command::kTheMenuItem, open<TheDialog>, command::kToolTheButton}` when a toolbar button
// opens it too. Checks that come before the dialog opens (the protocol
// item's refusal over TCP/IP) go into a small opener function like open_protocol. Ids absent
// from the table do nothing yet.
constexpr std::array kDialogCommands{
    DialogCommand{command::kVersion, open_version},
    DialogCommand{command::kDateTime, open<DateTimeDialog>, command::kToolDateTime},
    DialogCommand{command::kTitles, open<TitleDialog>, command::kToolTitles},
    DialogCommand{command::kTitlePosition, open<TitlePositionDialog>, command::kToolTitlePosition},
    DialogCommand{command::kAutoSwitching, open<AutoSwitchDialog>, command::kToolAutoSwitching},
    DialogCommand{command::kSchedule, open<ScheduleDialog>, command::kToolSchedule},
    DialogCommand{command::kAlarm, open<AlarmDialog>, command::kToolAlarm},
    DialogCommand{command::kRemote, open<RemoteDialog>, command::kToolRemote},
    DialogCommand{command::kOther, open<OtherSettingsDialog>, command::kToolOther},
    DialogCommand{command::kDisplayPage, open<DisplayPageDialog>, command::kToolDisplayPage},
    DialogCommand{command::kGlyphInsertion, open<GlyphInsertionDialog>},
    DialogCommand{command::kSendAll, open<SendAllDialog>},
    DialogCommand{command::kReadSettings, open<ReadSettingsDialog>},
    DialogCommand{command::kSlaveAddress, open<SlaveAddressDialog>},
    DialogCommand{command::kCompare, open<CompareDialog>},
    DialogCommand{command::kInterface, open<InterfaceDialog>},
    DialogCommand{command::kSerialPort, open<SerialPortDialog>},
    DialogCommand{command::kClientServer, open<ClientServerDialog>},
    DialogCommand{command::kTcpIp, open_tcp_ip},
    DialogCommand{command::kProtocol, open_protocol},
    DialogCommand{command::kGlyphListLarge, open_glyph_list<tqz::GlyphSize::large>},
    DialogCommand{command::kGlyphListMedium, open_glyph_list<tqz::GlyphSize::medium>},
    DialogCommand{command::kGlyphListSmall, open_glyph_list<tqz::GlyphSize::small>},
    DialogCommand{command::kAboutGlyphs, open_about_glyphs},
};

}  // namespace

DialogOpener dialog_opener(int id)
{
    const auto found = std::find_if(
        kDialogCommands.begin(), kDialogCommands.end(),
        [id](const DialogCommand& entry) { return entry.id == id || entry.tool_id == id; });
    return found == kDialogCommands.end() ? nullptr : found->open;
}
