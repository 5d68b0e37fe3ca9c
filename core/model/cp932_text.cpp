#include "core/model/cp932_text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tqz {

namespace {

// One iconv conversion descriptor, opened on first use in each thread (opening one loads the
// converter, which costs more than a title's conversion) and reset before every conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `input`; at a sequence it cannot convert it appends `replacement` and skips
    // `skip(rest)` bytes of the input left. Without a converter only ASCII passes.
    template <class Skip>
    std::string convert(std::string_view input, std::string_view replacement, Skip skip, bool* exact)
    {
        if (exact)
            *exact = true;
        std::string output;
        const auto replace = [&](std::string_view rest) {
            output += replacement;
            if (exact)
                *exact = false;
            return std::min(skip(rest), rest.size());
        };
        if (!valid()) {
            if (exact)
                *exact = false;
            for (std::size_t i = 0; i < input.size();) {
                if (static_cast<unsigned char>(input[i]) < 0x80)
                    output += input[i++];
                else
                    i += replace(input.substr(i));
            }
            return output;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[256];
        auto* in = const_cast<char*>(input.data());
        std::size_t in_left = input.size();
        while (in_left > 0) {
            char* out = buffer;
            std::size_t out_left = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &in_left, &out, &out_left);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            const std::size_t skipped = replace(std::string_view(in, in_left));
            in += skipped;
            in_left -= skipped;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &out, &out_left);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        return output;
    }

private:
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

// The length of the UTF-8 sequence that `lead` starts; 1 for a byte that starts none.
std::size_t utf8_sequence_length(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace

std::string cp932_to_utf8(std::string_view sjis, bool* exact)
{
    thread_local Converter converter("UTF-8", "CP932");
    return converter.convert(
        sjis, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; }, exact);
}

std::string utf8_to_cp932(std::string_view utf8, bool* exact)
{
    thread_local Converter converter("CP932", "UTF-8");
    return converter.convert(
        utf8, "?",
        [](std::string_view rest) { return utf8_sequence_length(static_cast<unsigned char>(rest.front())); },
        exact);
}

}  // namespace tqz
