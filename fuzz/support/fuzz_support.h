// What every fuzz target shares: the property check, a reader of the input bytes, a session
// on a transport that goes nowhere, scratch files on a memory file system, and the
// registration that lets one target function serve both libFuzzer and the replay test of the
// ordinary suite.
//
//     TQZ_FUZZ_TARGET(title_codec)
//     {
//         tqz::fuzz::Input in(input);
//         ...
//         TQZ_FUZZ_CHECK(decoded == original);
//     }
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/link_io.h"
#include "core/link/link_state.h"
#include "core/link/link_outcomes.h"
#include "core/link/prompter.h"
#include "core/link/session.h"
#include "core/model/config_image.h"

namespace tqz::fuzz {

// Prints the property that does not hold and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* file, int line, const char* what);

#define TQZ_FUZZ_CHECK(condition)                                                                            \
    ((condition) ? static_cast<void>(0) : ::tqz::fuzz::fail(__FILE__, __LINE__, #condition))

// The input, taken front to back; past its end every read gives zero bytes.
class Input {
public:
    explicit Input(std::string_view bytes) : rest_(bytes) {}
    bool empty() const { return rest_.empty(); }
    std::uint8_t byte();
    std::string_view bytes(std::size_t count);
    std::string_view rest();

private:
    std::string_view rest_;
};

// Boxes are counted by icon and kept by text; questions are answered Yes. The link's
// outcomes count as the program's boxes: an acknowledgement or a failure is one box, an error
// (not a warning) one error.
class CountingPrompter : public Prompter, public LinkOutcomes {
public:
    void message(std::string_view caption, std::string_view text, BoxIcon icon, bool beep) override;
    bool ask(std::string_view caption, std::string_view text) override;
    void dispatched(const DispatchResult&) override {}
    void acknowledged(const LinkAcknowledgement& acknowledgement) override;
    void failed(const LinkFailure& failure) override;
    std::vector<std::string> texts;
    int errors = 0;
};

// Serial frames are dropped; TCP receives hand out `receives` in order (nullopt-like: an
// entry of kNoAnswer is a wait that ran out, an empty one a closed connection).
class ScriptedLinkIo : public LinkIo {
public:
    static constexpr std::string_view kNoAnswer = "\xFF<no answer>";
    void serial_write(std::string_view) override {}
    bool tcp_write(const LinkState&, std::string_view) override { return true; }
    long tcp_receive(const LinkState& link, char* buffer, std::size_t capacity,
                     std::chrono::steady_clock::time_point deadline) override;

    std::vector<std::string> receives;
    std::size_t next = 0;
};

// One image, one link state, the transport and the prompter, wired into a session.
struct Fixture {
    Fixture();
    std::unique_ptr<ConfigImage> image;
    LinkState link;
    ScriptedLinkIo io;
    CountingPrompter prompter;
    Session session;
};

// Whether two images hold the same settings: every field but the three glyph stores and the
// work glyph, which make up most of the image and which only glyph replies write. A check
// after every reply line compares these; the glyph stores are compared once per input.
bool same_settings(const ConfigImage& a, const ConfigImage& b);
// Every field, the glyph stores included.
bool same_image(const ConfigImage& a, const ConfigImage& b);
// `to` = `from`. (These helpers are built without coverage feedback: their loops over the
// image are no behaviour of the code under test, and would cost most of the time.)
void copy_image(ConfigImage& to, const ConfigImage& from);
// `to` takes the settings of `from` (as compared by same_settings); its glyph stores stay.
void copy_settings(ConfigImage& to, const ConfigImage& from);

// The one fixture of the process, reset to the defaults of a new configuration. The image is
// large: allocating it for every input would cost more than the input's work.
Fixture& fresh_fixture();
// Spare images, by number 0..3, that live as long as the process; `pristine()` is the image
// of a new configuration, to reset them from.
ConfigImage& spare_image(int number);
const ConfigImage& pristine();

// A fresh folder on a memory file system (or the temporary folder), removed at exit.
const std::filesystem::path& scratch_dir();
void write_scratch(const std::filesystem::path& file, std::string_view bytes);

// The registry the replay test walks.
using TargetFunction = void (*)(std::string_view input);
struct Target {
    const char* name;
    TargetFunction run;
};
const std::vector<Target>& targets();
struct Registration {
    Registration(const char* name, TargetFunction run);
};

}  // namespace tqz::fuzz

#ifdef TQZ_FUZZ_ENTRY
#define TQZ_FUZZ_TARGET(name)                                                                                \
    static void tqz_fuzz_##name(std::string_view input);                                                     \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                        \
    {                                                                                                        \
        tqz_fuzz_##name(std::string_view(reinterpret_cast<const char*>(data), size));                        \
        return 0;                                                                                            \
    }                                                                                                        \
    static void tqz_fuzz_##name(std::string_view input)
#else
#define TQZ_FUZZ_TARGET(name)                                                                                \
    static void tqz_fuzz_##name(std::string_view input);                                                     \
    static const ::tqz::fuzz::Registration tqz_fuzz_registration_##name(#name, &tqz_fuzz_##name);            \
    static void tqz_fuzz_##name(std::string_view input)
#endif
