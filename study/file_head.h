// What the first bytes of a data file say: a byte-order mark, UTF-16, and
// whether it is a NEXUS file. The one place that looks.
#pragma once

#include <cstddef>
#include <string_view>

namespace taxweight::datafile {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileHead {
  bool byte_order_mark = false;  // a UTF-8 one, to skip
  bool utf16 = false;            // a UTF-16 byte-order mark
  bool nexus = false;            // #NEXUS, in any case, after blanks and line ends
  std::size_t nexus_at = 0;      // where #NEXUS or the first other byte stands
};

FileHead sniff_head(std::string_view head);

}  // namespace taxweight::datafile
