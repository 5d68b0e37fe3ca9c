/*
 * Converts between QString and code page 932 by way of UTF-8, using iconv. Converter runs the
 * conversion loop and asks its caller what to put in place of a sequence iconv rejects; from_cp932
 * and to_cp932 give their own answers. The length and truncation functions measure by really
 * encoding through to_cp932, so a character without a form counts there as the one byte of its
 * '?'.
 */
#include "gui/text/cp932_codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

#include <QByteArray>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `input`; on a sequence it cannot convert it calls `bad(skip)` with the input
    // left and expects the number of input bytes to skip and the replacement to append.
    template <class OnBad>
    std::string convert(std::string_view input, OnBad on_bad)
    {
        std::string output;
        if (!valid())
            return output;
        char buffer[256];
        auto* in = const_cast<char*>(input.data());
        std::size_t in_left = input.size();
        // iconv moves `in` and `in_left` past what it has converted, so each pass resumes where
        // the last one stopped.
        while (in_left > 0) {
            char* out = buffer;
            std::size_t out_left = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &in_left, &out, &out_left);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result != static_cast<std::size_t>(-1))
                continue;
            // The buffer was full; its bytes are already appended, so the loop just goes on with
            // an empty one.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on.
            const std::size_t skip = on_bad(std::string_view(in, in_left), output);
            in += skip;
            // The skip must lie between 1 and in_left: 0 would repeat the same error forever, and
            // more would wrap the unsigned count.
            in_left -= skip;
            // Returns the descriptor to its initial state before it reads on after the skipped
            // bytes.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // A call without input makes iconv write out whatever it still holds back at the end.
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &out, &out_left);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        return output;
    }

private:
    iconv_t cd_;
};

std::size_t utf8_sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A stray continuation byte counts as one, so the skip is never 0.
    return 1;
}

}  // namespace

QString from_cp932(std::string_view bytes)
{
    Converter converter("UTF-8", "CP932");
    const std::string utf8 = converter.convert(bytes, [](std::string_view, std::string& out) {
        // U+FFFD in UTF-8. Skipping a single byte lets the next one be read afresh: 0x81 0x20
        // gives U+FFFD and a space.
        out += "\xEF\xBF\xBD";
        return std::size_t{1};
    });
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_cp932(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    const QByteArray utf8 = text.toUtf8();
    Converter converter("CP932", "UTF-8");
    return converter.convert(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                             [ok](std::string_view rest, std::string& out) {
                                 if (ok)
                                     *ok = false;
                                 out += '?';
                                 // Skips the whole UTF-8 sequence, so that a four-byte emoji
                                 // becomes one '?' and not four.
                                 const std::size_t length = utf8_sequence_length(
                                     static_cast<unsigned char>(rest.front()));
                                 return std::min(length, rest.size());
                             });
}

std::size_t cp932_length(const QString& text)
{
    return to_cp932(text).size();
}

QString truncate_to_cp932_bytes(const QString& text, std::size_t max_bytes)
{
    std::size_t used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const std::size_t bytes = cp932_length(text.mid(end, width));
        // Stops at the first character that does not fit, even if a narrower one follows: "aあb"
        // cut to 2 bytes gives "a", as 1 + 2 exceeds 2.
        if (used + bytes > max_bytes)
            break;
        used += bytes;
        end += width;
    }
    return text.left(end);
}
