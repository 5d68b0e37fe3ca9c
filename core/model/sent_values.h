// What the send makes of a number field of the settings file: the command builders carry a
// value outside what their command can hold as the nearest value it can (two digits 0..99,
// three digits 0..999, a digit or letter of the field's list) or, for a field sent as one of
// two letters, as the letter of "not 0". A value read from a file is taken the same way, so
// that what the program shows is what it sends and what it saves.
//
// Keyed by the field names the settings file's layout walks with; a field the send carries
// as it is (the page fields, which the device refuses when they are no page) is kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace tqz {

std::int32_t value_as_sent(std::string_view field, std::int32_t value);

}  // namespace tqz
