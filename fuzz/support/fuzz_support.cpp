/*
 * Gives fuzz targets their input reader, scripted link, counting prompter, image comparisons and
 * target registry. Costly objects are function-local statics, built on first use and then reused
 * from input to input. The image from pristine() is the common source: fresh_fixture() copies it
 * into the fixture on each call, but a spare image starts from it only once. A target must
 * therefore reset a spare itself, or it sees what the previous input left there.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <array>
#include <utility>

namespace tqz::fuzz {

void fail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    // abort() need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Yields 0 once the input is used up, so a truncated input still decodes; loops must test empty()
// to end.
std::uint8_t Input::byte()
{
    if (rest_.empty())
        return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
}

// Asking for 8 bytes with 3 left gives those 3. The prefix removed is the size taken, not `count`,
// since removing more than remains is undefined. The view points into the caller's input.
std::string_view Input::bytes(std::size_t count)
{
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
}

std::string_view Input::rest()
{
    return std::exchange(rest_, {});
}

void CountingPrompter::message(std::string_view, std::string_view text, BoxIcon icon, bool)
{
    texts.emplace_back(text);
    if (icon == BoxIcon::error)
        ++errors;
}

// Outcomes go through message(), so texts and errors are tallied in one place.
void CountingPrompter::acknowledged(const LinkAcknowledgement& acknowledgement)
{
    message("Success", acknowledgement.text, BoxIcon::none, true);
}

void CountingPrompter::failed(const LinkFailure& failure)
{
    // Every severity other than warning counts as an error.
    message("Error", failure.text,
            failure.severity == LinkFailureSeverity::warning ? BoxIcon::warning : BoxIcon::error, true);
}

bool CountingPrompter::ask(std::string_view, std::string_view)
{
    return true;
}

long ScriptedLinkIo::tcp_receive(const LinkState&, char* buffer, std::size_t capacity,
                                 std::chrono::steady_clock::time_point)
{
    // A script that has run out behaves like kNoAnswer, and the deadline is not waited for. `next`
    // advances here too, so it counts calls even past the end.
    if (next >= receives.size() || receives[next] == kNoAnswer) {
        ++next;
        return -1;
    }
    const std::string& bytes = receives[next++];
    // Each call uses up one entry: with a capacity of 4, a 10-byte entry delivers 4 bytes and the
    // next call moves on to the following entry.
    const std::size_t count = std::min(capacity, bytes.size());
    std::memcpy(buffer, bytes.data(), count);
    return static_cast<long>(count);
}

Fixture::Fixture()
    : image(std::make_unique<ConfigImage>()), session{*image, link, io, prompter, nullptr, &prompter}
{
    reset_link_state(link);
    reset_config_image(*image, link);
}

namespace {

// Byte comparisons written out and left out of the address checks: they read only whole
// fields of images, and memcmp's interceptor or checked loads would cost more than the
// comparison itself.
__attribute__((no_sanitize("address"))) bool same_bytes(const void* a, const void* b, std::size_t size)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    std::size_t i = 0;
    // Blocks of 64 bytes, their differences gathered without a branch, so that the compiler
    // can use vector instructions.
    for (; i + 64 <= size; i += 64) {
        // XOR leaves a bit set wherever two words differ and OR gathers them, so one test settles
        // the block.
        std::uint64_t differ = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            std::uint64_t u;
            std::uint64_t v;
            // memcpy loads the words without requiring alignment or breaking aliasing rules.
            std::memcpy(&u, x + i + k, 8);
            std::memcpy(&v, y + i + k, 8);
            differ |= u ^ v;
        }
        if (differ != 0)
            return false;
    }
    // The tail goes byte by byte: of 100 bytes, one block covers 64 and this loop the other 36.
    for (; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Sizes must match first, because same_bytes reads a.size() bytes from both strings.
bool same(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

template <std::size_t N>
bool same(const std::array<std::string, N>& a, const std::array<std::string, N>& b)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

// Compares raw storage, padding included. The constraint keeps out strings, whose bytes hold
// pointers rather than text.
template <class T>
requires std::is_trivially_copyable_v<T>
bool same(const T& a, const T& b)
{
    return same_bytes(&a, &b, sizeof(T));
}

}  // namespace

// Every field of the image but the glyph stores and the work glyph. A field added to the
// image must be added here too: the size check below fails until it is.
// clang-format off
#define TQZ_SETTINGS_FIELDS(X)                                                                    \
    X(page_title) X(title_position) X(auto_switch_time) X(char_colour) X(edge_colour)             \
    X(background_fill) X(char_level) X(schedule_hour) X(schedule_minute) X(schedule_page)         \
    X(date_display) X(date_range) X(date_size) X(alarm_mode)                                      \
    X(alarm_polarity) X(alarm_return) X(alarm_display) X(alarm_hold_time) X(connector_page)       \
    X(remote_mode) X(connector_input) X(power_on_page) X(page_mode) X(font_size_top)              \
    X(font_size_bottom) X(video_loss_background) X(offset_top) X(offset_bottom) X(display_page)   \
    X(eth_ip_address) X(eth_gateway) X(eth_active_address) X(eth_subnet_class) X(port_number)     \
    X(eth_connection_try) X(eth_keep_alive) X(eth_time_register) X(eth_mac_address)               \
    X(firmware_version) X(glyph_index) X(same_position_choice) X(same_time_choice)                \
    X(insert_position) X(data_present) X(glyphs_unsaved)
// clang-format on
static_assert(sizeof(ConfigImage) == 144744, "TQZ_SETTINGS_FIELDS must list every field");

bool same_settings(const ConfigImage& a, const ConfigImage& b)
{
// Expands to true && same(a.page_title, b.page_title) && ..., which stops at the first difference;
// the leading true gives the first && its left side.
#define TQZ_SAME(field) &&same(a.field, b.field)
    return true TQZ_SETTINGS_FIELDS(TQZ_SAME);
#undef TQZ_SAME
}

void copy_settings(ConfigImage& to, const ConfigImage& from)
{
#define TQZ_COPY(field) to.field = from.field;
    TQZ_SETTINGS_FIELDS(TQZ_COPY)
#undef TQZ_COPY
}

bool same_image(const ConfigImage& a, const ConfigImage& b)
{
    // Settings come first, so a difference there spares the walk over the large glyph stores.
    return same_settings(a, b) && same(a.glyphs_large, b.glyphs_large) &&
           same(a.glyphs_medium, b.glyphs_medium) && same(a.glyphs_small, b.glyphs_small) &&
           same(a.glyph_work, b.glyph_work);
}

void copy_image(ConfigImage& to, const ConfigImage& from)
{
    to = from;
}

Fixture& fresh_fixture()
{
    static Fixture fixture;
    // Copied once, straight after construction and before a target can alter the link; later calls
    // restore from it. The same object is returned each time, so a second call wipes what the
    // first caller set up.
    static const LinkState fresh_link = fixture.link;
    *fixture.image = pristine();
    fixture.link = fresh_link;
    fixture.io.receives.clear();
    fixture.io.next = 0;
    fixture.link.owed.clear();
    fixture.prompter.texts.clear();
    fixture.prompter.errors = 0;
    return fixture;
}

const ConfigImage& pristine()
{
    static const std::unique_ptr<ConfigImage> image = [] {
        auto fresh = std::make_unique<ConfigImage>();
        // Needed only as an argument for the reset; it is dropped afterwards.
        LinkState link;
        reset_config_image(*fresh, link);
        return fresh;
    }();
    return *image;
}

ConfigImage& spare_image(int number)
{
    static std::unique_ptr<ConfigImage> spares[4];
    // The mask keeps the index within 0..3, so 5 selects spare 1.
    std::unique_ptr<ConfigImage>& spare = spares[number & 3];
    if (!spare)
        spare = std::make_unique<ConfigImage>(pristine());
    return *spare;
}

namespace {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        // Falls back to the temporary folder if the memory file system is absent or not writable.
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path(ec);
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        std::string pattern = (base / "tqz-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            fail(__FILE__, __LINE__, "a scratch folder can be made");
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing. It runs at normal exit;
        // abort() in fail() skips it, and the folder then stays.
        std::filesystem::remove_all(path, ec);
    }
};

std::vector<Target>& registry()
{
    // Registrations are static objects in several translation units, whose construction order is
    // not fixed; a local static exists by the first push_back.
    static std::vector<Target> all;
    return all;
}

}  // namespace

const std::filesystem::path& scratch_dir()
{
    static const ScratchDir dir;
    return dir.path;
}

void write_scratch(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees errors of that last write.
    out.close();
    TQZ_FUZZ_CHECK(out.good());
}

const std::vector<Target>& targets()
{
    return registry();
}

// The name pointer is stored, not copied, so it must outlive the registry; the macro passes a
// string literal.
Registration::Registration(const char* name, TargetFunction run)
{
    registry().push_back(Target{name, run});
}

}  // namespace tqz::fuzz
