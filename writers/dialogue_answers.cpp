// The answers of a dialogue run for the same data, so that the dialogue
// reproduces every D of the data-file road to the bit.
// Tested in tests/weigh/weigh_test.cpp, tests/run/agreement_test.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "methods/design_limits.h"
#include "text/fixed_text.h"
#include "text/number_text.h"
#include "writers/output_rows.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// A name as the dialogue stores it, in apostrophes: its first bytes, as many
// as the dialogue's names hold, line ends as blanks, apostrophes doubled.
std::string quoted_name(const std::string& name) {
  std::string cut = name.substr(0, text::Name::kLength);
  std::replace(cut.begin(), cut.end(), '\n', ' ');
  std::replace(cut.begin(), cut.end(), '\r', ' ');
  std::string quoted = "'";
  for (const char c : cut) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

void line(SinkBuffer& out, const std::string& answer) {
  out += answer;
  out += '\n';
}

// Why a character cannot go into the answers, or empty.
// "more than 100 species": the dialogue's limit of `what`.
std::string beyond(std::int32_t limit, const char* what) {
  std::string text = "more than ";
  text += std::to_string(limit);
  text += what;
  return text;
}

std::string answer_obstacle(const Study& study, const Character& c, const CharacterWeight& w,
                            CharacterKind mode) {
  if (c.kind != mode) return kind_name(c.kind) + ", and the run is " + kind_name(mode);
  if (!w.weighed) return "not weighed";
  if (study.species.size() > static_cast<std::size_t>(methods::kMaxSpecies)) {
    return beyond(methods::kMaxSpecies, " species");
  }
  if (mode == CharacterKind::discrete) {
    if (w.left_out > 0) return "not every species coded";
    return {};
  }
  // The dialogue measures every species, each the same number of times.
  if (w.left_out > 0) return "not every species measured";
  if (w.unequal_counts()) return "specimens per species differ";
  if (w.specimens > methods::kMaxSpecimens) {
    return beyond(methods::kMaxSpecimens, " specimens");
  }
  return {};
}

void discrete_answers(SinkBuffer& out, const Study& study, const Character& c) {
  // The states some species shows, in their order, numbered from 1.
  std::vector<std::int32_t> code(c.discrete.states.size(), 0);
  for (const std::int32_t state : c.discrete.state_of) code[static_cast<std::size_t>(state)] = 1;
  std::vector<std::string> names;
  for (std::size_t s = 0; s < code.size(); ++s) {
    if (code[s] != 0) {
      names.push_back(c.discrete.states[s]);
      code[s] = static_cast<std::int32_t>(names.size());
    }
  }
  line(out, std::to_string(names.size()));
  for (const std::string& name : names) line(out, quoted_name(name));
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    line(out, std::to_string(code[static_cast<std::size_t>(c.discrete.state_of[j])]));
    line(out, "1");  // the code confirmed
  }
}

void continuous_answers(SinkBuffer& out, const Character& c, const CharacterWeight& w) {
  line(out, std::to_string(w.specimens));
  line(out, text::shortest_text(w.q));
  for (const float x : c.continuous.values) line(out, text::shortest_text(x));
}

}  // namespace

DialogueAnswers dialogue_answers(const Study& study, const WeighedStudy& weighed,
                                 std::optional<CharacterKind> kind) {
  DialogueAnswers answers;
  if (study.characters.empty()) return answers;
  answers.mode = kind.value_or(study.characters.front().kind);
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const std::string obstacle =
        answer_obstacle(study, study.characters[i], weighed.characters[i], answers.mode);
    if (obstacle.empty()) {
      answers.kept.push_back(i);
    } else {
      answers.left_out.push_back(study.characters[i].name + " (" + obstacle + ")");
    }
  }
  return answers;
}

void write_dialogue_answers(const Study& study, const WeighedStudy& weighed,
                            const DialogueAnswers& answers, OutputSink& sink) {
  if (answers.empty()) return;  // the dialogue needs a character
  const CharacterKind mode = answers.mode;
  const std::vector<std::size_t>& kept = answers.kept;
  SinkBuffer out(sink);
  line(out, mode == CharacterKind::discrete ? "1" : "2");
  line(out, std::to_string(study.species.size()));
  for (const std::string& name : study.species) line(out, quoted_name(name));
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Character& c = study.characters[kept[k]];
    line(out, quoted_name(c.name));
    if (mode == CharacterKind::discrete) {
      discrete_answers(out, study, c);
    } else {
      continuous_answers(out, c, weighed.characters[kept[k]]);
    }
    line(out, k + 1 < kept.size() ? "1" : "0");  // another character?
  }
  line(out, "0");  // the closing answer
  out.flush();
}

}  // namespace taxweight::datafile
