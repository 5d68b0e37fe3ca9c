#include "cp932_text.h"

#include <iconv.h>

#include <cerrno>

namespace tqz::tools {

std::string cp932_to_utf8(std::string_view sjis)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    // Opened once: opening a converter loads it, which costs more than a title's conversion.
    static const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : sjis)
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    char* in = const_cast<char*>(sjis.data());
    std::size_t in_left = sjis.size();
    char buffer[256];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &in_left, &to, &to_left);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off character: one byte becomes the replacement.
            out += kReplacement;
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace tqz::tools
