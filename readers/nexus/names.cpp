// Taxon names written with punctuation and no quotes.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/names.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/name_text.h"

namespace taxweight::datafile {

// Gives back `at` itself when the first character already ends a run, so a caller that loops must
// step on by itself. Parentheses do not end a run: in "Homo(1), x" it is "Homo(1)". A zero byte
// does, since strchr also finds the end of its list.
std::size_t end_of_name_run(std::string_view text, std::size_t at, std::size_t to) {
  to = std::min(to, text.size());
  while (at < to && !is_blank(text[at]) && std::strchr("[];'\",`{}", text[at]) == nullptr) ++at;
  return at;
}

// Gives the first such mark, or '\0' when there is none.
char punctuation_in(std::string_view name) {
  const auto found = std::find_if(name.begin(), name.end(), is_nexus_punctuation);
  return found == name.end() ? '\0' : *found;
}

namespace {

// The name as NCL reads a plain word: an underscore is a blank.
std::string as_read(std::string_view name) {
  std::string read(name);
  std::replace(read.begin(), read.end(), '_', ' ');
  return read;
}

}  // namespace

// Inside quotes an underscore is no longer read as a blank, so it is made one here: Homo_x(1)
// becomes 'Homo x(1)'. A run from end_of_name_run holds no quote, so none needs doubling.
TextEdit quoting(std::string_view text, const NameRun& name) {
  std::string quoted(1, '\'');
  quoted += as_read(text.substr(name.at, name.length));
  quoted += '\'';
  return {name.at, name.length, std::move(quoted)};
}

std::vector<NameRun> punctuated_taxlabels(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<NameRun> names;
  to = std::min(to, text.size());
  for (std::size_t at = from; at < to;) {
    const char c = text[at];
    // Blanks keep this step of one byte; quoted names and comments are jumped whole, so nothing
    // inside them is taken for a name.
    std::size_t end = at + 1;
    if (c == '\'') {
      end = end_of_quoted(text, at);
    } else if (c == '[') {
      end = end_of_comment(text, at);
    } else if (!is_blank(c)) {
      // A comma, for one, ends a run where it starts; without the max, `end` would equal `at` and
      // the loop would never move on.
      end = std::max(end, end_of_name_run(text, at, to));
      const std::string_view name = text.substr(at, end - at);
      // A name needs more than punctuation.
      const bool word =
          std::any_of(name.begin(), name.end(), [](char n) { return !is_nexus_punctuation(n); });
      if (word && punctuation_in(name) != '\0') names.push_back({at, end - at});
    }
    if (end == kNone) break;  // NCL reports what is not closed
    at = end;
  }
  return names;
}

// `names` must not be empty. However many there are, one warning is made, at the line of the
// first.
Warning names_read_whole(std::string_view text, const LineIndex& lines,
                         const std::vector<NameRun>& names, std::string_view where) {
  const NameRun& first = names.front();
  const std::string_view name = text.substr(first.at, first.length);
  std::string warning = "the taxon name " + quoted_plain(name) + " in " + std::string(where) +
                        " holds " + quoted_plain(std::string(1, punctuation_in(name))) +
                        " and no quotes, where NEXUS ends a name: read as one name, " +
                        quoted_plain(as_read(name)) + ", as the common programs read it";
  // Counts the names besides the first: two give "1 more such name", three give "2 more such
  // names".
  if (names.size() > 1)
    warning += " (and " + std::to_string(names.size() - 1) + " more such name" +
               (names.size() > 2 ? "s)" : ")");
  return {lines.line_at(first.at), warning + "; quote such names to say so"};
}

}  // namespace taxweight::datafile
