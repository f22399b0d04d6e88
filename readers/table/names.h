// Species names that differ only in their Unicode normal form (NFC against
// NFD), in letter case, in blanks around them or in the blanks between their
// words ("Apis" and "apis", a name with a no-break space after it, "Apis
// mellifera" with two spaces) are two species for the reader, as their bytes
// differ; this tells the user, once for each further spelling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/store.h"

namespace taxweight::datafile::table {

// The name as the comparison sees it: in NFC, case-folded, without the
// blanks around it (Unicode's spaces and line or paragraph separators, the
// controls tab to CR and NEL, and the invisible zero-width space, word
// joiner and byte-order mark), each run of blanks inside it one space (a
// run of invisible ones alone, nothing). A name that is not valid UTF-8 is
// its bytes.
std::string spelling_key(std::string_view name);

// spelling_key by utf8proc alone, for every name; spelling_key takes a
// name of ASCII letters and signs by a shortcut that gives the same key.
std::string spelling_key_by_utf8proc(std::string_view name);

class SpellingIndex {
 public:
  // Records species `id`, new, named `name`, whose first row is on `line`.
  // When an earlier species has the same key, returns the warning that
  // names both.
  std::optional<std::string> add(std::string_view name, std::int32_t id, std::int64_t line,
                                 const std::vector<std::string>& species);
  void release();

 private:
  TextDictionary keys_;
  std::vector<std::int32_t> first_;       // the first species of each key
  std::vector<std::int64_t> first_line_;  // its first row's line
};

}  // namespace taxweight::datafile::table
