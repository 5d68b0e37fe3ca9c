// The command ids of the main window's menu and toolbar.
#pragma once

namespace command {

inline constexpr int kVersion = 120;
inline constexpr int kExit = 121;

// Toolbar buttons 501..509; the tooltip of button id is kToolTips[id - 501].
inline constexpr int kToolDateTime = 501;
inline constexpr int kToolTitles = 502;
inline constexpr int kToolTitlePosition = 503;
inline constexpr int kToolAutoSwitching = 504;
inline constexpr int kToolSchedule = 505;
inline constexpr int kToolAlarm = 506;
inline constexpr int kToolRemote = 507;
inline constexpr int kToolOther = 508;
inline constexpr int kToolDisplayPage = 509;

inline constexpr int kFileNew = 32775;
inline constexpr int kFileOpen = 32776;
inline constexpr int kFileSave = 32777;
inline constexpr int kFileSaveAs = 32778;
// The settings as YAML text (ids of this build, past the original menu's).
inline constexpr int kFileExport = 33001;
inline constexpr int kFileImport = 33002;

inline constexpr int kDateTime = 32780;
inline constexpr int kTitles = 32781;
inline constexpr int kTitlePosition = 32782;
inline constexpr int kAutoSwitching = 32783;
inline constexpr int kSchedule = 32787;
inline constexpr int kAlarm = 32788;
inline constexpr int kRemote = 32789;
inline constexpr int kOther = 32790;
inline constexpr int kSendAll = 32791;
inline constexpr int kSlaveAddress = 32792;
inline constexpr int kGlyphInsertion = 32794;
inline constexpr int kInterface = 32798;
inline constexpr int kSerialPort = 32799;
inline constexpr int kTcpIp = 32800;
inline constexpr int kProtocol = 32801;
inline constexpr int kDisplayPage = 32802;
inline constexpr int kClientServer = 32803;
inline constexpr int kReadSettings = 32804;
inline constexpr int kGlyphListLarge = 32805;
inline constexpr int kGlyphListMedium = 32806;
inline constexpr int kGlyphListSmall = 32807;
inline constexpr int kAboutGlyphs = 32808;
// Items of this program's own.
inline constexpr int kCompare = 32820;  // "機器と比較"
inline constexpr int kTrace = 32821;    // "通信ログ"

}  // namespace command
