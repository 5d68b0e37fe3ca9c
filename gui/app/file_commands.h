// The File menu: New, Open, Save and Save As of the settings file (".dat"), the
// "最近使ったファイル" list (the last 8 files opened or saved, kept in the preferences file),
// and the unsaved-data question of the exit.
#pragma once

#include <array>
#include <filesystem>
#include <vector>

#include <QString>

#include "core/glyphs/glyph_list_file.h"
#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "gui/ui/user_interface.h"

class FileCommands {
public:
    static inline const QString kFilters = QStringLiteral("データ(*.dat);;すべて(*.*)");
    static inline const QString kOpenTitle = QStringLiteral("ファイルのオープン");
    static inline const QString kSaveTitle = QStringLiteral("ファイルの保存");

    // The recent-files list is kept in `preferences_file`. `glyph_files` are the current list
    // files of the three glyph sizes: New empties the glyph stores, so it forgets them too.
    FileCommands(tqz::ConfigImage& image, tqz::LinkState& link, UserInterface& ui,
                 std::filesystem::path preferences_file, std::array<tqz::GlyphListFileState, 3>& glyph_files);

    // Asks first when the settings or any glyph size hold unsaved changes, then resets the
    // device settings; the link (port number, hosts, interface, an open connection) stays. The
    // glyph sizes' current list files are forgotten, so that a later Save of a list asks for a
    // name instead of writing the emptied store over the file.
    void new_file();
    void open_file();
    // Opens `file` of the recent-files list, with the question Open asks first.
    void open_recent(const std::filesystem::path& file);
    // The recent files that still exist, newest first.
    std::vector<std::filesystem::path> recent_files() const;
    // Writes over the current file; untitled data goes to Save As. True when it was written.
    bool save();
    // Chooses a name, adds ".dat" when needed and writes. When the suffix turns the name into
    // that of an existing file, asks before replacing it (No: the file dialog again). True when
    // it was written.
    bool save_as();

    // Exit: when glyphs are unsaved, asks whether to exit without saving them; No keeps the
    // program running (false), so they can be saved from their list dialog. When data_present,
    // asks 保存 / 保存しない / キャンセル (settle_unsaved_settings).
    bool confirm_discard_or_save();

    // The question of New, Open and exit when the settings hold unsaved changes: 保存 saves
    // first (Save As when untitled) and goes on only when it was written; 保存しない goes on;
    // キャンセル, Esc and the close box stay. True to go on (also when nothing is unsaved).
    bool settle_unsaved_settings(const char* question);

    const std::filesystem::path& current_file() const { return current_file_; }

    // The name Save As writes: `chosen`, with ".dat" added unless its file name holds ".dat"
    // after its first character (contains_suffix4).
    static QString with_settings_suffix(const QString& chosen);

private:
    void read_from(const std::filesystem::path& file);
    bool write_to(const std::filesystem::path& file);
    // Puts `file` first in the recent-files list.
    void remember(const std::filesystem::path& file);

    tqz::ConfigImage& image_;
    tqz::LinkState& link_;
    UserInterface& ui_;
    std::filesystem::path preferences_file_;
    std::filesystem::path current_file_;
    std::array<tqz::GlyphListFileState, 3>& glyph_files_;
};
