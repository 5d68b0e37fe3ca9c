// The question before a file is replaced under a name the operator did not type. A save
// dialog asks before replacing the name as typed; when the program then adds the extension
// (".dat", ".tll", ".bmp", ...), the name it writes may be that of another existing file.
#pragma once

#include <filesystem>

namespace tqz {

class Prompter;

// True when `written` may be written: it is the name as typed (`typed`; the dialog has asked),
// it does not exist, or the operator answers Yes to "NAME は既に存在します。\n上書きしますか？"
// (caption "TQZ-470NRV"). No: the caller shows its file dialog again.
bool may_replace_suffixed(Prompter& prompter, const std::filesystem::path& typed,
                          const std::filesystem::path& written);

}  // namespace tqz
