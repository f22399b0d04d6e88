// What NCL reads from a NEXUS text: each character block's title and the
// weights of its default weight set. Apart from the tests that use it, since
// NCL's headers compile as C++17 only with clang.
#pragma once

#include <string>
#include <vector>

namespace taxweight::test_support {

struct NclBlock {
  std::string title;            // NCL's title, or the one it makes up
  std::string weight_set;       // the name of the default WTSET, or empty
  std::vector<double> weights;  // one per character, or empty without a WTSET
};

// The character blocks of `nexus` in the order of the file, or the message
// of NCL's error in `error` (then no block).
std::vector<NclBlock> ncl_read(const std::string& nexus, std::string& error);

}  // namespace taxweight::test_support
