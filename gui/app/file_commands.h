// The File menu: New, Open, Save and Save As of the settings file (".dat"), and the
// unsaved-data question of the exit.
#pragma once

#include <filesystem>

#include <QString>

#include "link/link_state.h"
#include "model/config_image.h"
#include "ui/user_interface.h"

class FileCommands {
public:
    static inline const QString kFilters = QStringLiteral("データ(*.dat);;すべて(*.*)");
    static inline const QString kOpenTitle = QStringLiteral("ファイルのオープン");
    static inline const QString kSaveTitle = QStringLiteral("ファイルの保存");

    FileCommands(tqz::ConfigImage& image, tqz::LinkState& link, UserInterface& ui);

    void new_file();
    void open_file();
    void save();
    void save_as();

    // Exit: when data_present, asks whether to exit without saving; No saves first (Save, or
    // Save As when no file is current). The exit goes on whatever the save did.
    void confirm_discard_or_save();

    const std::filesystem::path& current_file() const { return current_file_; }

private:
    bool write_to(const std::filesystem::path& file);

    tqz::ConfigImage& image_;
    tqz::LinkState& link_;
    UserInterface& ui_;
    std::filesystem::path current_file_;
};
