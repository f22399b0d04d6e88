// Micro-benchmarks of the console: the two field renderers, the three
// free-form readings over a large buffer of answers one a line, the block
// writer, and a whole dialogue in memory. Figures are per call (per answer
// for the dialogue).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/answer_reader.h"
#include "console/screen_writer.h"
#include "tests/support/seeded_random.h"
#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace {

using taxweight::console::AnswerReader;
using taxweight::console::ByteSink;
using taxweight::test_support::SeededRandom;
using taxweight::test_support::StringSource;
using taxweight::text::Name;

// ---- Renderers -----------------------------------------------------------

// The values the report shows: D in 0..5 with four decimals (width 6), WD and
// WA in 1..6 with two (width 4).
struct FixedField {
  float value;
  int width;
  int decimals;
};

std::vector<FixedField> report_fields() {
  std::vector<FixedField> fields;
  SeededRandom random(1);
  for (int i = 0; i < 1024; ++i) {
    const float d = static_cast<float>(random.next() % 50001) / 10000.0f;
    fields.push_back({d, 6, 4});
    fields.push_back({d + 1.0f, 4, 2});
    fields.push_back({6.0f - d, 4, 2});
  }
  return fields;
}

void BM_RenderFixed(benchmark::State& state) {
  const auto fields = report_fields();
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const FixedField& f = fields[i];
    taxweight::text::render_fixed(f.value, f.width, f.decimals, out);
    benchmark::DoNotOptimize(out);
    if (++i == fields.size()) i = 0;
  }
}
BENCHMARK(BM_RenderFixed);

// Species and specimen numbers in width 2, counts in width 3 and degrees of
// freedom in width 4, as the boxes show them.
void BM_RenderInteger(benchmark::State& state) {
  std::vector<std::pair<std::int32_t, int>> fields;
  SeededRandom random(2);
  for (int i = 0; i < 1024; ++i) {
    fields.emplace_back(static_cast<std::int32_t>(1 + random.next() % 999), 2);
    fields.emplace_back(static_cast<std::int32_t>(1 + random.next() % 100), 3);
    fields.emplace_back(static_cast<std::int32_t>(random.next() % 14000), 4);
  }
  char out[16];
  std::size_t i = 0;
  for (auto _ : state) {
    taxweight::text::render_integer(fields[i].first, fields[i].second, out);
    benchmark::DoNotOptimize(out);
    if (++i == fields.size()) i = 0;
  }
}
BENCHMARK(BM_RenderInteger);

// ---- Readings --------------------------------------------------------------

constexpr int kAnswers = 1 << 20;  // answers in each buffer

// Measurements as a survey gives them: two decimals, 5.00 to 45.00.
std::string measurement_answers() {
  std::string text;
  SeededRandom random(3);
  char line[32];
  for (int i = 0; i < kAnswers; ++i) {
    const auto hundredths = 500 + random.next() % 4001;
    text.append(line, static_cast<std::size_t>(std::snprintf(
                          line, sizeof line, "%u.%02u\n", static_cast<unsigned>(hundredths / 100),
                          static_cast<unsigned>(hundredths % 100))));
  }
  return text;
}

// Codes of a discrete character and their confirmations: "3", "1", "7", "1"...
std::string code_answers() {
  std::string text;
  SeededRandom random(4);
  for (int i = 0; i < kAnswers / 2; ++i) {
    text += static_cast<char>('1' + random.next() % 9);
    text += "\n1\n";
  }
  return text;
}

// Species, character and state names: "Melipona-scutellaris-12" and the like.
std::string name_answers() {
  static constexpr std::array<const char*, 6> kWords = {"Apis-melifera",        "Bombus-terrestris",
                                                        "Melipona-scutellaris", "wing-length",
                                                        "light-yellow",         "red"};
  std::string text;
  SeededRandom random(5);
  char line[64];
  for (int i = 0; i < kAnswers; ++i) {
    text.append(line, static_cast<std::size_t>(std::snprintf(
                          line, sizeof line, "%s-%u\n", kWords[random.next() % kWords.size()],
                          static_cast<unsigned>(random.next() % 100))));
  }
  return text;
}

// Runs `read` once per iteration over the answers, starting a new reader
// whenever the buffer has been read through.
template <typename Value, typename Read>
void read_answers(benchmark::State& state, const std::string& answers, Read read) {
  auto source = std::make_unique<StringSource>(answers);
  auto reader = std::make_unique<AnswerReader>(*source);
  Value value{};
  int left = kAnswers;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      source = std::make_unique<StringSource>(answers);
      reader = std::make_unique<AnswerReader>(*source);
      left = kAnswers;
      state.ResumeTiming();
    }
    read(*reader, value);
    benchmark::DoNotOptimize(value);
    --left;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(answers.size() / kAnswers));
}

void BM_ReadFreeReal(benchmark::State& state) {
  static const std::string answers = measurement_answers();
  read_answers<float>(state, answers,
                      [](AnswerReader& r, float& v) { r.read_free_real(v, "a measurement"); });
}
BENCHMARK(BM_ReadFreeReal);

void BM_ReadFreeInteger(benchmark::State& state) {
  static const std::string answers = code_answers();
  read_answers<std::int32_t>(state, answers, [](AnswerReader& r, std::int32_t& v) {
    r.read_free_integer(v, "the code of a species");
  });
}
BENCHMARK(BM_ReadFreeInteger);

void BM_ReadFreeText(benchmark::State& state) {
  static const std::string answers = name_answers();
  read_answers<Name>(state, answers, [](AnswerReader& r, Name& v) {
    r.read_free_text(v, "the name of a species");
  });
}
BENCHMARK(BM_ReadFreeText);

// ---- Output ------------------------------------------------------------------

// Takes blocks and forgets them, as /dev/null does.
class NullSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    bytes += size;
  }
  std::size_t bytes = 0;
};

// One box line of a measurement: composed and written through the block.
void BM_WriteSpecimenLine(benchmark::State& state) {
  NullSink sink;
  taxweight::console::ScreenWriter out(sink, false);
  const auto species = Name::from("Melipona-scutellaris");
  std::int32_t i = 0;
  for (auto _ : state) {
    out.write_line(taxweight::console::Line()
                       .blanks(1)
                       .literal("*")
                       .literal("  Enter specimen data")
                       .integer(i % 999 + 1, 2)
                       .literal(" of species ")
                       .text(species.view())
                       .blanks(1)
                       .literal("*"));
    ++i;
  }
  out.flush();
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
}
BENCHMARK(BM_WriteSpecimenLine);

// ---- Whole dialogue in memory -----------------------------------------------

// A continuous survey: 14 species, 999 specimens, one character.
std::string continuous_survey(int characters) {
  std::string text = "2\n14\n";
  for (int j = 0; j < 14; ++j) text += "Species-" + std::to_string(j + 1) + "\n";
  SeededRandom random(6);
  char line[32];
  for (int c = 0; c < characters; ++c) {
    text += "wing-length\n999\n4.99\n";
    for (int i = 0; i < 14 * 999; ++i) {
      const auto hundredths = 1000 + random.next() % 3001;
      text.append(line, static_cast<std::size_t>(std::snprintf(
                            line, sizeof line, "%u.%02u\n", static_cast<unsigned>(hundredths / 100),
                            static_cast<unsigned>(hundredths % 100))));
    }
    text += c + 1 < characters ? "1\n" : "0\n";
  }
  return text + "0\n";
}

// A discrete survey: 100 species, states 1..5 in turn, every code confirmed.
std::string discrete_survey(int characters) {
  std::string text = "1\n100\n";
  for (int j = 0; j < 100; ++j) text += "Species-" + std::to_string(j + 1) + "\n";
  for (int c = 0; c < characters; ++c) {
    text += "colour\n5\nblack\nbrown\nred\nwhite\ngrey\n";
    for (int j = 0; j < 100; ++j) text += std::to_string(j % 5 + 1) + "\n1\n";
    text += c + 1 < characters ? "1\n" : "0\n";
  }
  return text + "0\n";
}

void run_survey(benchmark::State& state, const std::string& answers) {
  std::int64_t lines = 0;
  for (char c : answers) lines += c == '\n';
  NullSink errors;
  std::size_t output = 0;
  for (auto _ : state) {
    StringSource input(answers);
    NullSink sink;
    const int status = taxweight::weighting::run_dialogue(input, sink, errors, false);
    if (status != 0) state.SkipWithError("the survey did not end with status 0");
    output = sink.bytes;
  }
  state.counters["ns_per_answer"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(output) * state.iterations());
}

void BM_ContinuousSurvey(benchmark::State& state) {
  static const std::string answers = continuous_survey(2);
  run_survey(state, answers);
}
BENCHMARK(BM_ContinuousSurvey)->Unit(benchmark::kMillisecond);

void BM_DiscreteSurvey(benchmark::State& state) {
  static const std::string answers = discrete_survey(100);
  run_survey(state, answers);
}
BENCHMARK(BM_DiscreteSurvey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
