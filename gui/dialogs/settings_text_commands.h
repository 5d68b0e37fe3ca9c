// The settings as text in the program: "ﾌｧｲﾙ" > "エクスポート…" / "インポート…" (every setting
// as YAML) and the title editor's "CSVに書き出す" / "CSVから読み込む" (the 256 titles as CSV).
// The formats and their checks are the core's; this chooses the files through the
// UserInterface and says what happened in its boxes.
#pragma once

#include <QString>

#include "core/link/link_state.h"
#include "core/model/config_image.h"
#include "gui/ui/user_interface.h"

namespace settings_text {

inline const QString kExportTitle = QStringLiteral("エクスポート");
inline const QString kImportTitle = QStringLiteral("インポート");
inline const QString kYamlFilters = QStringLiteral("YAML(*.yaml *.yml);;すべて(*.*)");
inline const QString kCsvWriteTitle = QStringLiteral("CSVに書き出す");
inline const QString kCsvReadTitle = QStringLiteral("CSVから読み込む");
inline const QString kCsvFilters = QStringLiteral("CSV(*.csv);;すべて(*.*)");

// Writes the settings as YAML under a chosen name (".yaml" added when it has neither ".yaml"
// nor ".yml"). False when cancelled or the file could not be written (said in a box).
bool export_yaml(const tqz::ConfigImage& image, UserInterface& ui);

// Reads a chosen YAML file into the settings a settings file keeps (the rest of the image
// stays) and marks them unsaved. Asks first when the settings hold unsaved changes; does
// nothing while a run goes on. A file that does not check out changes nothing: its errors
// are listed in one box. True when the settings changed.
bool import_yaml(tqz::ConfigImage& image, const tqz::LinkState& link, UserInterface& ui);

// The titles as CSV, and back into the image's titles (the rows left out keep theirs).
bool export_csv(const tqz::ConfigImage& image, UserInterface& ui);
bool import_csv(tqz::ConfigImage& image, UserInterface& ui);

}  // namespace settings_text
