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
#include <utility>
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
// The same into `key`, whose memory is used again.
void spelling_key(std::string_view name, std::string& key);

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
  // Every species of `species`, into an index that holds none yet, as add
  // would record them one by one (species `id` first on lines[id]), and the
  // warnings in that order, with their lines. The keys of the next few
  // species are made and their slots sought ahead (TextIndex::prefetch).
  std::vector<std::pair<std::int64_t, std::string>> add_all(const std::vector<std::string>& species,
                                                            const std::vector<std::int64_t>& lines);
  void release();

 private:
  std::optional<std::string> add_keyed(std::string_view name, const std::string& key,
                                       std::uint32_t hash, std::int32_t id, std::int64_t line,
                                       const std::vector<std::string>& species);

  TextDictionary keys_;
  std::vector<std::int32_t> first_;       // the first species of each key
  std::vector<std::int64_t> first_line_;  // its first row's line
};

}  // namespace taxweight::datafile::table
