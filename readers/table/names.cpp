// Normal forms and case folding by utf8proc, as Debian ships it.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/names.h"

#include "text/name_text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace taxweight::datafile::table {

namespace {

// Tab to carriage return, U+0085 and the three zero-width characters are listed by number because
// Unicode files them under control and format characters, so the separator categories tested below
// would miss them. The plain space and the no-break space come in through category Zs.
bool is_blank(utf8proc_int32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x200B || c == 0x2060 || c == 0xFEFF) {
    return true;
  }
  const utf8proc_category_t category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// A subset of is_blank, and it must stay one: with_single_blanks asks this only of characters that
// is_blank has accepted, to drop them without leaving a space.
bool is_zero_width(utf8proc_int32_t c) { return c == 0x200B || c == 0x2060 || c == 0xFEFF; }

// `text` (valid UTF-8) without the blanks around it.
std::string_view without_blanks(std::string_view text) {
  const auto* const bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  // Starting crossed over, begin at the size and end at 0, lets a text of blanks alone, or an
  // empty one, be told by begin >= end after the loop.
  utf8proc_ssize_t begin = size;
  utf8proc_ssize_t end = 0;
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
    // A negative length marks bytes that are not UTF-8; going on would move `at` backwards.
    if (length <= 0) return text;
    if (!is_blank(c)) {
      begin = std::min(begin, at);
      end = at + length;
    }
    at += length;
  }
  if (begin >= end) return {};
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// `text` mapped by utf8proc with `options`; nothing when it is not UTF-8.
std::optional<std::string> mapped(std::string_view text, int options) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &out,
                   static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
  // utf8proc_map allocates the result with malloc and leaves the freeing to its caller, so it is
  // owned before the size is looked at and both returns release it.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (size < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
}

// `text` (valid UTF-8, no blanks around it) with each run of blanks inside
// it as one space, the invisible ones left out; a text that is not UTF-8 as
// it is.
std::string with_single_blanks(std::string_view text) {
  const auto* const bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  std::string out;
  out.reserve(text.size());
  bool blank = false;  // a visible blank since the last other character
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
    if (length <= 0) return std::string(text);
    if (is_blank(c)) {
      blank = blank || !is_zero_width(c);
    } else {
      if (blank) out.push_back(' ');
      blank = false;
      out.append(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
    }
    at += length;
  }
  return out;
}

// How two names of one key differ, in words.
std::string difference(std::string_view a, std::string_view b) {
  std::vector<std::string> kinds;
  const std::string_view trimmed_a = without_blanks(a);
  const std::string_view trimmed_b = without_blanks(b);
  const std::string bare_a = with_single_blanks(trimmed_a);
  const std::string bare_b = with_single_blanks(trimmed_b);
  const std::optional<std::string> nfc_a = mapped(bare_a, UTF8PROC_COMPOSE);
  const std::optional<std::string> nfc_b = mapped(bare_b, UTF8PROC_COMPOSE);
  // With blanks and composition evened out, only case folding can still have made the keys equal.
  if (nfc_a && nfc_b && *nfc_a != *nfc_b) kinds.emplace_back("letter case");
  // "é" as one code point and as "e" with U+0301 compose to the same text, so the letter case test
  // stays silent, but the second is changed by composing and is reported here.
  if (bare_a != bare_b && ((nfc_a && *nfc_a != bare_a) || (nfc_b && *nfc_b != bare_b))) {
    kinds.emplace_back("Unicode normal form");
  }
  if (trimmed_a.size() != a.size() || trimmed_b.size() != b.size()) {
    kinds.emplace_back("blanks around the name");
  }
  if (bare_a != trimmed_a || bare_b != trimmed_b) {
    kinds.emplace_back("blanks within the name");
  }
  std::string out;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Three kinds are joined as "x, y and z", two as "x and y".
    out += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
  }
  return out;
}

}  // namespace

std::string spelling_key_by_utf8proc(std::string_view name) {
  const std::optional<std::string> folded = mapped(name, UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
  // A name that is not UTF-8 is its own key, so it keeps its letter case and blanks.
  if (!folded) return std::string(name);
  return with_single_blanks(without_blanks(*folded));
}

// ASCII is its own normal form; its case folding turns A to Z into a to z
// and leaves every other byte; its blanks are tab to CR and the space, a
// run of them inside the name one space.
std::string spelling_key(std::string_view name) {
  std::string key;
  spelling_key(name, key);
  return key;
}

// Writes into the caller's string so that its storage can be reused from name to name; `name` must
// not view `key`, which is cleared first.
void spelling_key(std::string_view name, std::string& key) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  key.clear();
  key.reserve(name.size());
  bool after_blank = false;
  for (const char c : name) {
    if ((static_cast<unsigned char>(c) & 0x80) != 0) {
      // One byte outside ASCII sends the whole name to utf8proc, replacing what was built so far,
      // since a following combining mark can change a letter already written.
      key = spelling_key_by_utf8proc(name);
      return;
    }
    if (blank(c)) {
      after_blank = true;
      continue;
    }
    // Blanks before the first letter find the key empty and those at the end are never followed by
    // a letter, so "  Homo \t sapiens " becomes "homo sapiens".
    if (after_blank && !key.empty()) key.push_back(' ');
    after_blank = false;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
}

// `species` must already hold the names added earlier at their ids, because a warning quotes the
// earlier one from it.
std::optional<std::string> SpellingIndex::add(std::string_view name, std::int32_t id,
                                              std::int64_t line,
                                              const std::vector<std::string>& species) {
  const std::string key = spelling_key(name);
  return add_keyed(name, key, TextIndex::hash_of(key), id, line, species);
}

// Gives each species its position as id and needs a line for each. Keys are made sixteen species
// ahead so that the index can be told of a hash well before it is looked up; the warnings come out
// in species order.
std::vector<std::pair<std::int64_t, std::string>> SpellingIndex::add_all(
    const std::vector<std::string>& species, const std::vector<std::int64_t>& lines) {
  constexpr std::size_t kAhead = 16;  // species whose keys are made before they are sought
  std::string keys[kAhead];
  std::uint32_t hashes[kAhead];
  const std::size_t from = 0;
  const std::size_t count = species.size();
  const auto make = [&](std::size_t id) {
    // The slots form a ring: species 16 takes the slot of species 0.
    std::string& key = keys[id % kAhead];
    spelling_key(species[id], key);
    hashes[id % kAhead] = TextIndex::hash_of(key);
    keys_.prefetch(hashes[id % kAhead]);
  };
  for (std::size_t id = from; id < count && id < from + kAhead; ++id) make(id);
  std::vector<std::pair<std::int64_t, std::string>> warnings;
  for (std::size_t id = from; id < count; ++id) {
    if (std::optional<std::string> warning =
            add_keyed(species[id], keys[id % kAhead], hashes[id % kAhead],
                      static_cast<std::int32_t>(id), lines[id], species)) {
      warnings.emplace_back(lines[id], std::move(*warning));
    }
    // Only after species `id` has been added may its slot be overwritten. With 20 species, ids 0
    // to 3 make the keys of 16 to 19 and the later ones make none.
    if (id + kAhead < count) make(id + kAhead);
  }
  return warnings;
}

// `hash` must be the hash of `key`. The first spelling of a key stays the one on record, so a
// third spelling is compared with the first, not the second. The names added should all be
// distinct, as a repeated one has no difference to report.
std::optional<std::string> SpellingIndex::add_keyed(std::string_view name, const std::string& key,
                                                    std::uint32_t hash, std::int32_t id,
                                                    std::int64_t line,
                                                    const std::vector<std::string>& species) {
  // A new key is expected to get the next number in sequence, which is the size of `first_`. Both
  // vectors are indexed by key id, so they grow together, once for each new key.
  const auto fresh = static_cast<std::int32_t>(first_.size());
  const std::int32_t key_id = keys_.intern_hashed(key, hash);
  if (key_id == fresh) {
    first_.push_back(id);
    first_line_.push_back(line);
    return std::nullopt;
  }
  const std::size_t k = static_cast<std::size_t>(key_id);
  const std::string& earlier = species[static_cast<std::size_t>(first_[k])];
  return "species " + text::quoted_text(name) + " and " + text::quoted_text(earlier) + " (line " +
         std::to_string(first_line_[k]) + ") differ only in " + difference(earlier, name) +
         ": they are kept apart as two species";
}

void SpellingIndex::release() {
  keys_.release();
  // Swapping with an empty temporary gives the memory back, which clear() would not do.
  std::vector<std::int32_t>().swap(first_);
  std::vector<std::int64_t>().swap(first_line_);
}

}  // namespace taxweight::datafile::table
