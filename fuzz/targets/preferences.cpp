// The preferences reader and the one-key writer, on any file.
//
// Input: one byte choosing the key (one of the program's keys, or, from 0xF0 on, a key taken
// from the input), a length byte and the value, then the file.
//
// Reading never fails and stays within the tables; a write the writer refuses leaves the
// file byte for byte; a write it takes reads back as written, leaves every other key of the
// program as it was, and writing the old value back gives the old file again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "core/model/atomic_file.h"
#include "core/model/preferences.h"

namespace {

// Every key the program reads or writes.
const std::vector<std::string>& program_keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const std::string_view key :
             {tqz::kKeyComPort, tqz::kKeyRsControl, tqz::kKeyInterface, tqz::kKeyPortNumber,
              tqz::kKeyClientServer, tqz::kKeySelectNumber, tqz::kKeyListCount})
            all.emplace_back(key);
        for (int entry = 0; entry < tqz::kMaxHosts; ++entry) {
            for (int byte = 0; byte < 4; ++byte)
                all.push_back(tqz::host_key(entry, byte));
        }
        return all;
    }();
    return keys;
}

// The program's named keys and the host keys of a few entries (among them 130..139, whose
// keys hold an '=' themselves): read before and after a write of another key.
const std::vector<std::string>& watched_keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> some(program_keys().begin(), program_keys().begin() + 7);
        for (const int entry : {0, 1, 99, 100, 130, 135, 139, 255}) {
            for (int byte = 0; byte < 4; ++byte)
                some.push_back(tqz::host_key(entry, byte));
        }
        return some;
    }();
    return keys;
}

std::vector<std::optional<std::string>> values_of(const std::filesystem::path& file)
{
    std::vector<std::optional<std::string>> values;
    for (const std::string& key : watched_keys())
        values.push_back(tqz::read_preference(file, key));
    return values;
}

// How `after` differs from `before`: the bytes of `before` between their common start and
// end that are gone, and the bytes that took their place.
struct Stretch {
    std::size_t removed = 0;
    std::size_t inserted = 0;
};

Stretch changed_stretch(std::string_view before, std::string_view after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {before.size() - prefix - suffix, after.size() - prefix - suffix};
}

}  // namespace

TQZ_FUZZ_TARGET(preferences)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    const std::uint8_t choice = in.byte();
    std::string key;
    const bool own_key = choice < 0xF0;
    if (own_key)
        key = program_keys()[choice % program_keys().size()];
    else
        key = std::string(in.bytes(choice - 0xF0 + 1));
    const std::string value(in.bytes(in.byte()));
    const std::string text(in.rest());

    static const std::filesystem::path file = scratch_dir() / "tqz470nrv.ini";
    write_scratch(file, text);

    Fixture& f = fresh_fixture();
    read_preferences(f.link, *f.image, file);
    TQZ_FUZZ_CHECK(f.link.list_count >= 0 && f.link.list_count <= kMaxHosts);
    TQZ_FUZZ_CHECK(f.image->port_number.size() <= 5);
    for (int entry = f.link.list_count; entry < kMaxHosts; ++entry)
        TQZ_FUZZ_CHECK(f.link.host_list[static_cast<std::size_t>(entry)] == Ipv4{});

    const std::optional<std::string> old_value = read_preference(file, key);
    const std::vector<std::optional<std::string>> before = own_key
                                                               ? values_of(file)
                                                               : std::vector<std::optional<std::string>>{};
    const PreferenceWriteResult written = write_preference(file, key, value);
    std::string error;
    const std::optional<std::string> now = read_whole_file(file, &error);
    TQZ_FUZZ_CHECK(now.has_value());
    if (!written.ok) {
        TQZ_FUZZ_CHECK(!written.error.empty());
        TQZ_FUZZ_CHECK(*now == text);
        return;
    }
    TQZ_FUZZ_CHECK(read_preference(file, key) == value);
    if (own_key) {
        const std::vector<std::optional<std::string>> after = values_of(file);
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (watched_keys()[i] != key)
                TQZ_FUZZ_CHECK(after[i] == before[i]);
        }
    }
    // Only the value changed, or one line (with a section header) came in.
    const Stretch stretch = changed_stretch(text, *now);
    TQZ_FUZZ_CHECK(stretch.removed <= (old_value ? old_value->size() : 0));
    TQZ_FUZZ_CHECK(stretch.inserted <= value.size() + key.size() + kPreferencesSection.size() + 12);
    // A value the writer could not have written (a bare CR inside, say) cannot be put back.
    // Nor can the white space around a value once an empty one stood between: "= 4 " written
    // empty is "=  ", and no rule tells on which side of the two spaces the 4 stood.
    if (old_value && !value.empty() &&
        old_value->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos) {
        TQZ_FUZZ_CHECK(write_preference(file, key, *old_value).ok);
        const std::optional<std::string> restored = read_whole_file(file, &error);
        TQZ_FUZZ_CHECK(restored.has_value() && *restored == text);
    }
}
