// The report of a character on the console: its degree D, the grade, the
// weights, and the question whether another character follows.
#pragma once

#include <cstdint>

#include "console/answer_reader.h"
#include "console/screen_writer.h"
#include "weighting/run_state.h"

namespace taxweight::weighting {

enum class ReportVariant { discrete, continuous };
enum class NextStep { another_character, finish };

// Shows D, its grade and the weights and asks until the answer `nova` is 0
// or 1. `nova` lives for the whole run: a null answer leaves it as the
// previous report left it.
NextStep run_report(console::ScreenWriter& out, console::AnswerReader& in, const RunState& run,
                    ReportVariant variant, float d, std::int32_t& nova);

}  // namespace taxweight::weighting
