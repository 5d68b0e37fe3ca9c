// The differences of two images as the tool and the program list them: whatever titles and
// values a device or a file holds, each difference is one line with nothing raw that is not
// printable.
//
// Input: a series of changes, each one byte choosing it (bit 0: the program's image or the
// device's; bits 1..2: a title, the alarm hold time, the port number, a number field) and its
// bytes: a title line and a length byte then the title, a length byte then the text, a field
// byte then four bytes of its value. Then one byte choosing the scope and the conversion.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "core/model/difference_text.h"
#include "text_checks.h"

TQZ_FUZZ_TARGET(compare_format)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    ConfigImage& program = spare_image(0);
    ConfigImage& device = spare_image(1);
    copy_settings(program, pristine());
    copy_settings(device, pristine());
    for (int change = 0; change < 16 && !in.empty(); ++change) {
        const std::uint8_t choice = in.byte();
        ConfigImage& image = (choice & 1) != 0 ? device : program;
        switch ((choice >> 1) & 3) {
        case 0: {
            const std::size_t line = in.byte();
            image.page_title[line] = std::string(in.bytes(in.byte() % (kTitleMaxStoredBytes + 1)));
            break;
        }
        case 1:
            image.alarm_hold_time = std::string(in.bytes(in.byte() % 8));
            break;
        case 2:
            image.port_number = std::string(in.bytes(in.byte() % 8));
            break;
        default: {
            std::int32_t* const fields[] = {
                &image.date_display, &image.alarm_mode,    &image.font_size_top,       &image.page_mode,
                &image.offset_top,   &image.power_on_page, &image.schedule_hour[0][0], &image.char_colour[0]};
            std::int32_t* field = fields[in.byte() % std::size(fields)];
            const std::string_view value = in.bytes(4);
            std::uint32_t raw = 0;
            for (const char c : value)
                raw = raw << 8 | static_cast<unsigned char>(c);
            *field = static_cast<std::int32_t>(raw);
        }
        }
    }
    const std::uint8_t last = in.byte();
    const auto scope = (last & 1) != 0 ? ComparedSettings::settings_file : ComparedSettings::read_back;
    TitleToText title_text;
    if ((last & 2) != 0)
        title_text = [](std::string_view sjis) { return "\n\xC2\x85" + std::string(sjis) + "\x1B"; };
    for (const SettingDifference& difference : compare_settings(program, device, scope))
        check_one_shown_line(shown_difference_line(difference, title_text), 0, 0);
}
