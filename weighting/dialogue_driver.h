// The dialogue driver: mode, species and the loop over characters, from the
// first screen to "End of Program".
#pragma once

#include "console/byte_stream.h"
#include "text/fixed_text.h"

namespace taxweight::weighting {

// Told of the D of each character the dialogue reports, with the character's
// name: for the tests and tools that hold a run against another way of
// weighing the same data.
class DegreeObserver {
 public:
  virtual ~DegreeObserver() = default;
  virtual void degree(const text::Name& character, float d) = 0;
};

// Runs one whole dialogue. Returns the exit status: 0 after "End of Program",
// 2 when an answer could not be read or the input ended, after the two lines
// of the failure report on `errors`. Standard output is block-buffered unless
// `output_is_terminal`.
int run_dialogue(console::ByteSource& input, console::ByteSink& output, console::ByteSink& errors,
                 bool output_is_terminal, DegreeObserver* observer = nullptr);

}  // namespace taxweight::weighting
