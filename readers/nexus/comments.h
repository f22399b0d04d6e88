// Comments that open with "[[", which NCL does not read as NEXUS nests them.
#pragma once

#include <string_view>
#include <vector>

#include "readers/nexus/nexus_text.h"
#include "study/study.h"

namespace taxweight::datafile {

// The edits that let NCL read each comment of `text` that opens with "[["
// (outside quoted words and other comments) to its matching "]". NCL ends
// such a comment at its first "]" and reads the rest as words of the file:
// the "]" left over takes the place of the next command, and an END after it
// is lost. A space between the two brackets keeps NCL to the nesting. A
// comment that is not closed is left as it is. Adds one warning, at the
// first such comment, when there is any.
std::vector<TextEdit> nested_comment_edits(std::string_view text, std::vector<Warning>& warnings);

}  // namespace taxweight::datafile
