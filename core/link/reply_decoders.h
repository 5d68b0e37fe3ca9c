// Decoders of the read-back replies. Each takes its fields from fixed positions of one reply
// line (RS-485 address already removed) and overwrites the matching image fields. A line
// shorter than its layout, or with something else where digits belong, is refused: the
// decoder returns false and changes nothing.
#pragma once

#include <string_view>

#include "core/model/config_image.h"

namespace tqz {

using ReplyDecoder = bool (*)(ConfigImage& image, std::string_view line);

bool decode_alarm_connectors(ConfigImage& image, std::string_view line);       // "ACA"
bool decode_alarm_display(ConfigImage& image, std::string_view line);          // "ADO"
bool decode_alarm_hold_time(ConfigImage& image, std::string_view line);        // "ADT"
bool decode_alarm_mode(ConfigImage& image, std::string_view line);             // "AM"
bool decode_alarm_polarity(ConfigImage& image, std::string_view line);         // "AP"
bool decode_alarm_return(ConfigImage& image, std::string_view line);           // "ARO"
bool decode_title(ConfigImage& image, std::string_view line);                  // "CA"
bool decode_edge_colours(ConfigImage& image, std::string_view line);           // "CBC"
bool decode_char_colours(ConfigImage& image, std::string_view line);           // "CC"
bool decode_font_size_bottom(ConfigImage& image, std::string_view line);       // "CFSB"
bool decode_font_size_top(ConfigImage& image, std::string_view line);          // "CFST"
bool decode_connector_input(ConfigImage& image, std::string_view line);        // "CI"
bool decode_char_levels(ConfigImage& image, std::string_view line);            // "CWL"
bool decode_background_fills(ConfigImage& image, std::string_view line);       // "FB"
bool decode_offset_bottom(ConfigImage& image, std::string_view line);          // "IDOB"
bool decode_offset_top(ConfigImage& image, std::string_view line);             // "IDOT"
bool decode_page_mode(ConfigImage& image, std::string_view line);              // "IDPM"
bool decode_title_positions(ConfigImage& image, std::string_view line);        // "IDP"
bool decode_auto_switch_times(ConfigImage& image, std::string_view line);      // "PAST"
bool decode_power_on_page(ConfigImage& image, std::string_view line);          // "POSP"
bool decode_display_page(ConfigImage& image, std::string_view line);           // "P"
bool decode_remote_connectors(ConfigImage& image, std::string_view line);      // "RCA"
bool decode_remote_mode(ConfigImage& image, std::string_view line);            // "RM"
bool decode_schedule_day(ConfigImage& image, std::string_view line);           // "SD"
bool decode_date_display(ConfigImage& image, std::string_view line);           // "TSDO"
bool decode_date_range(ConfigImage& image, std::string_view line);             // "TSDR"
bool decode_date_size(ConfigImage& image, std::string_view line);              // "TSDS"
bool decode_video_loss_background(ConfigImage& image, std::string_view line);  // "VLBC"
bool decode_firmware_version(ConfigImage& image, std::string_view line);       // "VN"
bool decode_eth_active_address(ConfigImage& image, std::string_view line);     // "EAA"
bool decode_eth_gateway(ConfigImage& image, std::string_view line);            // "EGA"
bool decode_eth_ip_address(ConfigImage& image, std::string_view line);         // "EIA"
bool decode_eth_mac_address(ConfigImage& image, std::string_view line);        // "EMA"
bool decode_eth_subnet_class(ConfigImage& image, std::string_view line);       // "ESM"
bool decode_port_number(ConfigImage& image, std::string_view line);            // "EPN"
bool decode_eth_connection_try(ConfigImage& image, std::string_view line);     // "ECT"
bool decode_eth_keep_alive(ConfigImage& image, std::string_view line);         // "EKA"
bool decode_eth_time_register(ConfigImage& image, std::string_view line);      // "ETR"

}  // namespace tqz
