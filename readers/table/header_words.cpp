// The words of a table's header that name a taxon, a genus or an
// identifier of specimens, and a column as a mend names it.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/header_words.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "readers/table/cells.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// The header in lower case without blanks, '_', '-' and '.'.
std::string squeezed(std::string_view header) {
  std::string out;
  for (const char c : header) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    out.push_back(lower(c));
  }
  return out;
}
// The words of a header, in lower case: runs of letters and digits, and a
// capital after a small letter begins a word ("catalogNumber": catalog,
// number).
std::vector<std::string> words(std::string_view header) {
  std::vector<std::string> out;
  std::string word;
  char last = ' ';
  for (const char c : header) {
    if (!is_letter_or_digit(c)) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      if (c >= 'A' && c <= 'Z' && last >= 'a' && last <= 'z' && !word.empty()) {
        out.push_back(word);
        word.clear();
      }
      word.push_back(lower(c));
    }
    last = c;
  }
  if (!word.empty()) out.push_back(word);
  return out;
}
bool one_of(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}
// Words that say which object a row is, alone or with a number word
// ("specimen", "catalogNumber"), words that say so only with a number word
// ("field number"), and the number words.
bool object_word(std::string_view w) {
  return one_of(w, {"catalog", "catalogue", "specimen", "specimens", "voucher", "accession",
                    "individual", "sample", "barcode"});
}
bool numbered_object_word(std::string_view w) {
  return one_of(w, {"cat", "record", "museum", "collection", "coll", "field", "inventory",
                    "registration", "reg", "serial", "occurrence", "lab"});
}
bool number_word(std::string_view w) {
  return one_of(w, {"number", "no", "nr", "num", "code", "id", "ids", "uuid", "guid"});
}

}  // namespace

// `text` begins with `prefix`, in any letter case of ASCII.
bool begins_with(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

bool names_taxon(std::string_view header) {
  const std::string s = squeezed(header);
  return one_of(s, {"species", "taxon", "taxa", "scientificname", "otu"});
}

bool names_genus(std::string_view header) { return squeezed(header) == "genus"; }

bool names_identifier(std::string_view header) {
  if (trim_blanks(header) == "#") return true;
  const std::vector<std::string> w = words(header);
  if (w.empty() || w.size() > 3) return false;
  if (w.back() == "id" || w.back() == "ids" || w.back() == "uuid" || w.back() == "guid") {
    return true;  // ID, occurrenceID, specimen_id
  }
  // Words of the object and of its number only, one of the object at least:
  // specimen, voucher, catalogNumber, catalog no., field number.
  bool object = false;
  bool numbered = false;
  bool number = false;
  for (const std::string& word : w) {
    if (object_word(word)) {
      object = true;
    } else if (numbered_object_word(word)) {
      numbered = true;
    } else if (number_word(word)) {
      number = true;
    } else {
      return false;
    }
  }
  return object || (numbered && number);
}

std::optional<std::string> shell_word(std::string_view value) {
  if (value.empty() || value.find_first_of("'\n\r") != std::string_view::npos) return {};
  const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
    return is_letter_or_digit(c) ||
           std::string_view("_-./:+%@=^,").find(c) != std::string_view::npos;
  });
  std::string word;
  if (!plain) word += '\'';
  word.append(value);
  if (!plain) word += '\'';
  return word;
}

std::string column_for_option(const std::vector<std::string>& names, std::size_t field) {
  const std::string& name = names[field];
  constexpr std::size_t kShort = 30;
  // A name that a column list can hold, and that names this column first.
  const bool usable = name.size() <= kShort && name.find(',') == std::string::npos &&
                      !name.starts_with('-') &&
                      std::find(names.begin(), names.end(), name) - names.begin() ==
                          static_cast<std::ptrdiff_t>(field);
  if (usable) {
    if (std::optional<std::string> word = shell_word(name)) return *word;
  }
  const std::string number = std::to_string(field + 1);
  if (std::find(names.begin(), names.end(), number) == names.end()) return number;
  return text::quoted_text(name);
}

}  // namespace taxweight::datafile::table
