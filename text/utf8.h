// UTF-8 as the data files hold it: the one test of a well-formed sequence,
// and the count of characters a terminal gives a column each.
#pragma once

#include <cstddef>
#include <string_view>

namespace taxweight::text {

// The length of the well-formed UTF-8 sequence that starts at `at` (1 for
// ASCII), or 0 when none does: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short. Precondition: at < text.size().
std::size_t utf8_length(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8.
bool valid_utf8(std::string_view text);

// The characters of a UTF-8 text: one for every byte that starts one.
std::size_t character_count(std::string_view text);

}  // namespace taxweight::text
