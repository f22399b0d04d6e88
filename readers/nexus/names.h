// Taxon names written with punctuation and no quotes, as the common programs
// read them: one name up to the next blank. NCL ends a plain word at any
// NEXUS punctuation, so that Artibeus_(Artibeus) is a name and a set of
// states to it, and Aus-bus a name, a gap and two states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/nexus/nexus_text.h"
#include "study/study.h"

namespace taxweight::datafile {

// A name as it stands in the text: its bytes from `at`.
struct NameRun {
  std::size_t at = 0;
  std::size_t length = 0;
};

// Just past the name that opens at `at` (not a quote), read up to a blank,
// a comment, a quote, a comma, a semicolon or a brace, none of which a
// name of the common programs holds; no further than `to`.
std::size_t end_of_name_run(std::string_view text, std::size_t at, std::size_t to);

// The first NEXUS punctuation mark of a name, or '\0' when it has none.
char punctuation_in(std::string_view name);

// The edit that quotes a name for NCL, its underscores blanks as they are
// in a plain word: Aus_bus-1 becomes 'Aus bus-1'.
TextEdit quoting(std::string_view text, const NameRun& name);

// The names of TAXLABELS, whose words run from `from` to `to` (its
// semicolon), that hold punctuation: NCL refuses punctuation there.
std::vector<NameRun> punctuated_taxlabels(std::string_view text, std::size_t from, std::size_t to);

// The one warning for the names `names` (not empty) of one command, that
// they are read whole; `where` names the command ("TAXLABELS", "the MATRIX").
Warning names_read_whole(std::string_view text, const LineIndex& lines,
                         const std::vector<NameRun>& names, std::string_view where);

}  // namespace taxweight::datafile
