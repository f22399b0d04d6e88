// The head of a data file.
// Tested in tests/readers/readers_test.cpp, tests/readers/nexus_reader_test.cpp.
#include "study/file_head.h"

#include <algorithm>

namespace taxweight::datafile {

// Classifies a file by its first bytes alone: a UTF-16 mark ends the look at once, and a UTF-8
// mark is stepped over before #nexus is sought.
FileHead sniff_head(std::string_view head) {
  FileHead found;
  std::size_t at = 0;
  if (head.starts_with(kByteOrderMark)) {
    found.byte_order_mark = true;
    at = kByteOrderMark.size();
  } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    found.utf16 = true;
    return found;
  }
  // In a head of blanks only the search gives npos; the minimum makes that head.size(), which
  // substr() accepts where npos would throw.
  at = std::min(head.find_first_not_of(" \t\r\n", at), head.size());
  found.nexus_at = at;
  constexpr std::string_view kMark = "#nexus";
  const std::string_view word = head.substr(at, kMark.size());
  found.nexus = word.size() == kMark.size() &&
                std::equal(word.begin(), word.end(), kMark.begin(), [](char a, char b) {
                  return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                });
  return found;
}

}  // namespace taxweight::datafile
