/*
 * Sets the settings mirror to its defaults in three ways that differ in what survives. All go
 * through reset_image: reset_config_image also clears the link's state, default_config_image fills
 * a new heap object, and reset_device_settings carries the port number across.
 */
#include "core/model/config_image.h"

#include "core/link/link_state.h"

namespace tqz {

int page_count(const ConfigImage& image)
{
    return image.page_mode == 1 ? 128 : 256;
}

namespace {

void reset_image(ConfigImage& image)
{
    // Everything of the image has its default in the member initialisers, but these.
    image = ConfigImage{};
    // kScheduleOff is 257, outside the indices 0 to 255; the zero from the initialisers would be a
    // valid index.
    for (auto& day : image.schedule_page)
        day.fill(kScheduleOff);
    // Entry n starts at hour n, so entry 9 of each day holds hour 9, minute 0.
    for (auto& day : image.schedule_hour) {
        for (int entry = 0; entry < kScheduleEntries; ++entry)
            day[static_cast<std::size_t>(entry)] = entry;
    }
    image.title_position.fill(1);
    image.auto_switch_time.fill(3);
    image.char_colour.fill(7);
    image.char_level.fill(1);
    for (int input = 0; input < kConnectorInputs; ++input)
        image.connector_page[static_cast<std::size_t>(input)] = input;
    // Glyph slots are filled with the character '0', not with zero bytes.
    for (auto& slot : image.glyphs_large)
        slot.fill('0');
    for (auto& slot : image.glyphs_medium)
        slot.fill('0');
    for (auto& slot : image.glyphs_small)
        slot.fill('0');
    image.glyph_work.fill('0');
}

}  // namespace

void reset_config_image(ConfigImage& image, LinkState& link)
{
    link.tcp_connected = 0;
    link.reply_timeout_ticks = 0;
    link.expect_reply = 0;
    link.reply_error = 0;
    link.bulk_error = 0;
    link.bulk_busy = 0;
    link.ack_received = 0;
    link.socket_line_pending = 0;
    link.owed.clear();
    link.failed_reads = 0;
    link.last_failure.clear();
    link.bulk_stops_at_no_answer = 0;
    link.reply_cut_short = 0;
    link.glyph_transfer_busy = 0;
    link.corner_clicks = 0;
    link.redraw_pending = 0;
    link.socket_line.clear();
    reset_image(image);
}

std::unique_ptr<ConfigImage> default_config_image()
{
    auto image = std::make_unique<ConfigImage>();
    reset_image(*image);
    return image;
}

void reset_device_settings(ConfigImage& image)
{
    // The copy has to be taken before the reset, which puts "09004" back.
    const std::string port_number = image.port_number;
    reset_image(image);
    image.port_number = port_number;
}

}  // namespace tqz
