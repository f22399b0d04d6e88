// A whole dialogue run in memory: answers in, status and both outputs out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace taxweight::test_support {

struct DialogueRun {
  int status = 0;
  std::string out, err;
  std::vector<float> degrees;  // the D of each character reported, in order
};

// Runs the dialogue on `answers`, read `chunk` bytes at a time, with standard
// output taken for a terminal or not.
DialogueRun run_dialogue_in_memory(std::string_view answers, bool terminal = false,
                                   std::size_t chunk = 65536);

}  // namespace taxweight::test_support
