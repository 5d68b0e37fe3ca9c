/*
 * Asks before a file under a name other than the typed one is replaced; an existence check that
 * fails counts as no file, so nothing is asked.
 */
#include "core/model/overwrite_question.h"

#include <string>
#include <system_error>

#include "core/link/prompter.h"

namespace tqz {

bool may_replace_suffixed(Prompter& prompter, const std::filesystem::path& typed,
                          const std::filesystem::path& written)
{
    std::error_code ignored;
    if (written == typed || !std::filesystem::exists(written, ignored))
        return true;
    return prompter.ask(kAppCaption, written.filename().string() + " は既に存在します。\n上書きしますか？");
}

}  // namespace tqz
