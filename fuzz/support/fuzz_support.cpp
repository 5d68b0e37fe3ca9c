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
    std::fflush(stderr);
    std::abort();
}

std::uint8_t Input::byte()
{
    if (rest_.empty())
        return 0;
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
}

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

bool CountingPrompter::ask(std::string_view, std::string_view)
{
    return true;
}

long ScriptedLinkIo::tcp_receive(const LinkState&, char* buffer, std::size_t capacity,
                                 std::chrono::steady_clock::time_point)
{
    if (next >= receives.size() || receives[next] == kNoAnswer) {
        ++next;
        return -1;
    }
    const std::string& bytes = receives[next++];
    const std::size_t count = std::min(capacity, bytes.size());
    std::memcpy(buffer, bytes.data(), count);
    return static_cast<long>(count);
}

Fixture::Fixture()
    : image(std::make_unique<ConfigImage>()), session{*image, link, io, prompter}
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
    for (; i + 8 <= size; i += 8) {
        std::uint64_t u;
        std::uint64_t v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v)
            return false;
    }
    for (; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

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

template <class T>
    requires std::is_trivially_copyable_v<T>
bool same(const T& a, const T& b)
{
    return same_bytes(&a, &b, sizeof(T));
}

}  // namespace

bool same_settings(const ConfigImage& a, const ConfigImage& b)
{
    // A field added to the image must be added here too (the glyph stores excepted).
    static_assert(sizeof(ConfigImage) == 145472, "same_settings must list every field");
#define TQZ_SAME(field) same(a.field, b.field)
    return TQZ_SAME(page_title) && TQZ_SAME(title_position) && TQZ_SAME(auto_switch_time) &&
           TQZ_SAME(char_colour) && TQZ_SAME(edge_colour) && TQZ_SAME(background_fill) &&
           TQZ_SAME(char_level) && TQZ_SAME(schedule_hour) && TQZ_SAME(schedule_minute) &&
           TQZ_SAME(schedule_page) && TQZ_SAME(schedule_read_as_pas) && TQZ_SAME(date_display) &&
           TQZ_SAME(date_range) && TQZ_SAME(date_size) && TQZ_SAME(alarm_mode) &&
           TQZ_SAME(alarm_polarity) && TQZ_SAME(alarm_return) && TQZ_SAME(alarm_display) &&
           TQZ_SAME(alarm_hold_time) && TQZ_SAME(connector_page) && TQZ_SAME(remote_mode) &&
           TQZ_SAME(connector_input) && TQZ_SAME(power_on_page) && TQZ_SAME(page_mode) &&
           TQZ_SAME(font_size_top) && TQZ_SAME(font_size_bottom) && TQZ_SAME(video_loss_background) &&
           TQZ_SAME(offset_top) && TQZ_SAME(offset_bottom) && TQZ_SAME(display_page) &&
           TQZ_SAME(eth_ip_address) && TQZ_SAME(eth_gateway) && TQZ_SAME(eth_active_address) &&
           TQZ_SAME(eth_subnet_class) && TQZ_SAME(port_number) && TQZ_SAME(eth_connection_try) &&
           TQZ_SAME(eth_keep_alive) && TQZ_SAME(eth_time_register) && TQZ_SAME(eth_mac_address) &&
           TQZ_SAME(firmware_version) && TQZ_SAME(glyph_index) && TQZ_SAME(same_position_choice) &&
           TQZ_SAME(same_time_choice) && TQZ_SAME(insert_position) && TQZ_SAME(data_present);
#undef TQZ_SAME
}

bool same_image(const ConfigImage& a, const ConfigImage& b)
{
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
    static const LinkState fresh_link = fixture.link;
    *fixture.image = pristine();
    fixture.link = fresh_link;
    fixture.io.receives.clear();
    fixture.io.next = 0;
    fixture.io.notifications = 0;
    fixture.prompter.texts.clear();
    fixture.prompter.errors = 0;
    return fixture;
}

const ConfigImage& pristine()
{
    static const std::unique_ptr<ConfigImage> image = [] {
        auto fresh = std::make_unique<ConfigImage>();
        LinkState link;
        reset_config_image(*fresh, link);
        return fresh;
    }();
    return *image;
}

ConfigImage& spare_image(int number)
{
    static std::unique_ptr<ConfigImage> spares[4];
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
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "tqz-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            fail(__FILE__, __LINE__, "a scratch folder can be made");
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::vector<Target>& registry()
{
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
    out.close();
    TQZ_FUZZ_CHECK(out.good());
}

const std::vector<Target>& targets()
{
    return registry();
}

Registration::Registration(const char* name, TargetFunction run)
{
    registry().push_back(Target{name, run});
}

}  // namespace tqz::fuzz
