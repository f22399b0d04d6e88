// Comments that open with "[[".
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/comments.h"

#include <cstddef>
#include <string>

namespace taxweight::datafile {

// Walks the text from one quoted word or comment to the next and passes over each whole, so
// brackets within them are not examined on their own.
std::vector<TextEdit> nested_comment_edits(std::string_view text, std::vector<Warning>& warnings) {
  std::vector<TextEdit> edits;
  std::size_t at = text.find_first_of("'[");
  while (at != std::string_view::npos) {
    const bool quoted = text[at] == '\'';
    const std::size_t end = quoted ? end_of_quoted(text, at) : end_of_comment(text, at);
    if (end == std::string_view::npos) break;  // NCL reports what is not closed
    // For "[[a]b]" at offset 0 this inserts a space at offset 1, replacing nothing: "[ [a]b]".
    // Offsets refer to the unedited text.
    if (!quoted && at + 1 < text.size() && text[at + 1] == '[') edits.push_back({at + 1, 0, " "});
    at = text.find_first_of("'[", end);
  }
  if (edits.empty()) return edits;
  std::string text_of_warning =
      "a comment opens with \"[[\": it is read to its matching \"]\", as NEXUS nests comments";
  if (edits.size() > 1) text_of_warning += " (" + std::to_string(edits.size()) + " such comments)";
  // The scan runs forward, so the front edit is the earliest.
  warnings.push_back({line_at(text, edits.front().at), text_of_warning});
  return edits;
}

}  // namespace taxweight::datafile
