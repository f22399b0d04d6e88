// The table of weights as text, CSV, JSON and NEXUS, and the dialogue's
// answers for the same data.
#include "datafile/exports.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>

#include "datafile/number_text.h"
#include "datafile/utf8.h"
#include "methods/grade_report.h"
#include "methods/letter_groups.h"
#include "weighting/tables.h"

namespace taxweight::datafile {

namespace {

// ---- Numbers ---------------------------------------------------------------

std::string kind_name(CharacterKind kind) {
  return kind == CharacterKind::discrete ? "discrete" : "continuous";
}

// The states of a discrete character, or the specimens per species of a
// continuous one; empty when they differ from species to species.
std::string design_count(const CharacterWeight& c) {
  // A negative count is the mark for "differs from species to species" and gives an empty text,
  // while 0 is still written as "0".
  const std::int32_t count = c.kind == CharacterKind::continuous ? c.specimens : c.states;
  return count < 0 ? std::string() : std::to_string(count);
}

std::string grade_text(const CharacterWeight& c) {
  // The grade is an index into kGrades, so a negative one must be caught before the lookup; it
  // gives the same empty text as a character that was not weighed.
  return c.weighed && c.grade >= 0 ? std::string(methods::kGrades[c.grade]) : std::string();
}

// ---- Text ------------------------------------------------------------------

std::size_t display_width(std::string_view text) { return character_count(text); }

// The species of a measured character, with their means and letters, and the
// pairs that differ.
std::string pair_section(const WeighedStudy& study, const CharacterWeight& c) {
  // Expects c.means to hold one mean for each species of the study, in the same order, because
  // both are read with the same index below. text_table calls it only for weighed continuous
  // characters.
  std::string out = "\n" + c.name + ": the least significant difference of the Tukey test is " +
                    shortest_text(c.dms) + "\n";
  const auto groups = methods::letter_groups(c.means, c.dms);
  // The widths start from the headings, so a column is never narrower than its title and the
  // subtractions in row cannot go below zero.
  std::size_t name_width = display_width("species");
  std::size_t mean_width = display_width("mean");
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    name_width = std::max(name_width, display_width(study.species[j]));
    mean_width = std::max(mean_width, shortest_text(c.means[j]).size());
  }
  auto row = [&](const std::string& name, const std::string& mean, const std::string& letters) {
    // Names are padded by display width, not by bytes, because a name can hold characters of
    // several bytes; the means are plain number text, where size() is enough. Names are set to the
    // left and means to the right.
    std::string line = "  " + name + std::string(name_width - display_width(name), ' ') + "  " +
                       std::string(mean_width - mean.size(), ' ') + mean + "  " + letters;
    // Drops the blanks left at the end of the line when a species has no letters.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
  };
  out += row("species", "mean", "letters");
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    out += row(study.species[j], shortest_text(c.means[j]),
               groups.empty() ? "" : methods::letters_text(groups[j]));
  }
  out += "  pairs that differ:";
  const auto differ = methods::differing_pairs(c.means, c.dms);
  if (differ.empty()) out += " none";
  for (std::size_t p = 0; p < differ.size(); ++p) {
    // The pairs are positions in c.means, which serve equally as positions in study.species. Pairs
    // (0,2) and (1,2) are written as the names "A/C, B/C" for species A, B and C.
    out += (p == 0 ? " " : ", ") + study.species[differ[p].first] + "/" +
           study.species[differ[p].second];
  }
  return out + "\n";
}

}  // namespace

std::vector<const CharacterWeight*> rows_in_order(const WeighedStudy& study, RowOrder order) {
  // The rows point into study.characters rather than copying it, so they are valid only while the
  // study lives and its characters are not moved.
  std::vector<const CharacterWeight*> rows;
  for (const CharacterWeight& c : study.characters) rows.push_back(&c);
  if (order == RowOrder::weight) {
    // Highest WD first; characters without a WD (not weighed, NaN) last, in
    // file order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CharacterWeight* a, const CharacterWeight* b) {
                       // NaN compares false with everything, which would break the ordering the
                       // sort relies on, so having a WD is settled first and values are compared
                       // only when both have one. WDs of 3, NaN, 5, 3 come out as 5, 3, 3, NaN,
                       // with the two 3s in file order.
                       const bool a_has = a->weighed && !std::isnan(a->weights.wd);
                       const bool b_has = b->weighed && !std::isnan(b->weights.wd);
                       if (a_has != b_has) return a_has;
                       return a_has && a->weights.wd > b->weights.wd;
                     });
  }
  return rows;
}

std::string text_table(const WeighedStudy& study, RowOrder order, bool pairs) {
  const std::vector<std::string> header = {
      "character", "kind", "species", "states/specimens", "q", "D", "grade", "WD", "WA", "note"};
  // One flag for each column of the header, in the same order; a new column needs an entry in the
  // header, here and in the row built below.
  constexpr bool kRightAligned[] = {false, false, true, true, true, true, false, true, true, false};
  std::vector<std::vector<std::string>> cells = {header};
  for (const CharacterWeight* c : rows_in_order(study, order)) {
    const bool continuous = c->kind == CharacterKind::continuous;
    cells.push_back({c->name, kind_name(c->kind), std::to_string(c->species), design_count(*c),
                     continuous && c->weighed ? shortest_text(c->q) : "",
                     c->weighed ? fixed_text(c->d, 4) : "", grade_text(*c),
                     c->weighed ? fixed_text(c->weights.wd, 2) : "",
                     c->weighed ? fixed_text(c->weights.wa, 2) : "", joined_notes(*c)});
  }
  // The cells are all built before anything is written, because a column's width is known only
  // after its longest cell, heading included, has been seen.
  std::vector<std::size_t> widths(header.size(), 0);
  for (const auto& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], display_width(row[i]));
  }
  std::string out;
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      const std::string pad(widths[i] - display_width(row[i]), ' ');
      line += kRightAligned[i] ? pad + row[i] : row[i] + pad;
    }
    // The last column is padded on the right like other left-aligned ones, so a short or empty
    // note would otherwise leave blanks at the end of the line.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  if (pairs) {
    // The sections follow the same order as the rows of the table above them.
    for (const CharacterWeight* c : rows_in_order(study, order)) {
      if (c->kind == CharacterKind::continuous && c->weighed) out += pair_section(study, *c);
    }
  }
  return out;
}

// ---- CSV -------------------------------------------------------------------

namespace {

std::string csv_field(const std::string& text) {
  // Quoting is applied only where needed, so plain names and numbers stay unquoted. The text say
  // "hi" becomes "say ""hi""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

// Unlike text_table, this keeps file order and writes D, WD and WA with shortest_text instead of
// rounding them to fixed decimals, so the values can be read back for further computing.
std::string csv_table(const WeighedStudy& study) {
  std::string out = "character,kind,species,states,specimens,q,D,grade,WD,WA,note\n";
  for (const CharacterWeight& c : study.characters) {
    const bool continuous = c.kind == CharacterKind::continuous;
    // The position in this list decides the column, so it must follow the header above. A value
    // that does not apply is an empty string and still gets its comma, which keeps later fields in
    // place.
    const std::vector<std::string> fields = {c.name,
                                             kind_name(c.kind),
                                             std::to_string(c.species),
                                             continuous ? "" : design_count(c),
                                             continuous ? design_count(c) : "",
                                             continuous && c.weighed ? shortest_text(c.q) : "",
                                             c.weighed ? shortest_text(c.d) : "",
                                             grade_text(c),
                                             c.weighed ? shortest_text(c.weights.wd) : "",
                                             c.weighed ? shortest_text(c.weights.wa) : "",
                                             joined_notes(c)};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      out += csv_field(fields[i]);
    }
    out += '\n';
  }
  return out;
}

// ---- JSON ------------------------------------------------------------------

namespace {

// Keys in the order given, floats kept as floats so that a number is written
// as the shortest text of the float itself.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

Json number_or_null(bool present, float value) {
  // JSON has no NaN, so a NaN is written as null, just like a value that is absent.
  return present && !std::isnan(value) ? Json(value) : Json(nullptr);
}

}  // namespace

std::string json_table(const WeighedStudy& study, bool pairs) {
  Json records = Json::array();
  for (const CharacterWeight& c : study.characters) {
    const bool continuous = c.kind == CharacterKind::continuous;
    Json record = Json::object();
    // The object keeps its keys in the order of insertion, so the order of these assignments is
    // the order in the output.
    record["character"] = c.name;
    record["kind"] = kind_name(c.kind);
    record["species"] = c.species;
    record["states"] = continuous ? Json(nullptr) : Json(c.states);
    // A negative count means the species differ in their number of specimens; it becomes null here
    // so that the mark itself does not reach the reader.
    record["specimens"] = continuous && c.specimens >= 0 ? Json(c.specimens) : Json(nullptr);
    record["q"] = number_or_null(continuous && c.weighed, c.q);
    record["D"] = number_or_null(c.weighed, c.d);
    const std::string grade = grade_text(c);
    record["grade"] = grade.empty() ? Json(nullptr) : Json(grade);
    record["WD"] = number_or_null(c.weighed, c.weights.wd);
    record["WA"] = number_or_null(c.weighed, c.weights.wa);
    record["note"] = joined_notes(c);
    // The comparison keys are added only for weighed continuous characters; in other records they
    // are absent, not null.
    if (pairs && continuous && c.weighed) {
      record["LSD"] = number_or_null(true, c.dms);
      const auto groups = methods::letter_groups(c.means, c.dms);
      Json means = Json::array();
      for (std::size_t j = 0; j < study.species.size(); ++j) {
        Json species = Json::object();
        species["species"] = study.species[j];
        species["mean"] = number_or_null(true, c.means[j]);
        species["letters"] =
            groups.empty() ? Json(nullptr) : Json(methods::letters_text(groups[j]));
        means.push_back(std::move(species));
      }
      record["means"] = std::move(means);
      Json differ = Json::array();
      for (const auto& [a, b] : methods::differing_pairs(c.means, c.dms)) {
        differ.push_back(Json::array({study.species[a], study.species[b]}));
      }
      record["pairs that differ"] = std::move(differ);
    }
    records.push_back(std::move(record));
  }
  // Names are bytes as the file holds them: invalid UTF-8 is replaced, not refused.
  return records.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

// ---- NEXUS -----------------------------------------------------------------

namespace {

// NEXUS comments end at "]": keep them out of the text of a comment.
std::string comment_text(std::string text) {
  // Both brackets are replaced, so that a name can neither close the comment early nor open
  // another inside it: "wing [left]" becomes "wing (left)".
  std::replace(text.begin(), text.end(), ']', ')');
  std::replace(text.begin(), text.end(), '[', '(');
  return text;
}

}  // namespace

std::string nexus_weights(const WeighedStudy& study, WeightChoice choice, std::string_view source) {
  const bool wd = choice == WeightChoice::wd;
  std::string out = "[Weights of " + std::string(wd ? "discriminative" : "aggregate") +
                    " potential (" + (wd ? "WD" : "WA") + ") by taxweight, for " +
                    comment_text(std::string(source)) + "]\n";
  out += "BEGIN ASSUMPTIONS;\n";
  // Characters grouped by their weight, in the order the weights first come.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
  // This loop does two jobs. Comments on unweighed characters go to the output at once, while the
  // weights are only gathered, so all comments stand before the WTSET line, which is written whole
  // afterwards.
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const float weight = wd ? c.weights.wd : c.weights.wa;
    // The default weight stands for characters that were not weighed and for those whose chosen
    // weight is NaN.
    std::string text = "1";
    if (c.weighed && !std::isnan(weight)) {
      text = fixed_text(weight, 2);
    } else {
      out += "\t[" + std::to_string(i + 1) + " " + comment_text(c.name) + ": not weighed (" +
             comment_text(joined_notes(c)) + "), weight 1]\n";
    }
    // Groups are matched by the written text, not by the float, so weights that round to the same
    // two decimals share one group. If characters 1 and 3 give "2.50" and character 2 was not
    // weighed, the line reads "= 2.50: 1 3, 1: 2;".
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == text; });
    if (group == groups.end()) group = groups.insert(groups.end(), {text, {}});
    // NEXUS numbers characters from 1, hence i + 1 both here and in the comment above. The numbers
    // refer to places in study.characters, so unweighed characters must keep theirs.
    group->second.push_back(i + 1);
  }
  out += std::string("\tWTSET * ") + (wd ? "taxweight_WD" : "taxweight_WA") + " =";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out += (g == 0 ? " " : ", ") + groups[g].first + ":";
    for (const std::size_t number : groups[g].second) {
      out += ' ';
      out += std::to_string(number);
    }
  }
  out += ";\nEND;\n";
  return out;
}

// ---- Dialogue answers ------------------------------------------------------

namespace {

// A name as the dialogue stores it, in apostrophes: its first 20 bytes, line
// ends as blanks, apostrophes doubled.
std::string quoted_name(const std::string& name) {
  // The cut comes before the doubling, so the limit counts the name's own bytes and a doubled
  // apostrophe is never split. The name cat's becomes 'cat''s'. Line ends must go because each
  // answer takes one line.
  std::string cut = name.substr(0, 20);
  std::replace(cut.begin(), cut.end(), '\n', ' ');
  std::replace(cut.begin(), cut.end(), '\r', ' ');
  std::string quoted = "'";
  for (const char c : cut) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

void line(std::string& out, const std::string& answer) { out += answer + '\n'; }

// Why a character cannot go into the answers, or empty.
std::string answer_obstacle(const Study& study, const Character& c, const CharacterWeight& w,
                            CharacterKind mode) {
  // The first obstacle found is the one reported, so a character of the other kind is named as
  // such even if it was not weighed either.
  if (c.kind != mode) return kind_name(c.kind) + ", and the run is " + kind_name(mode);
  if (!w.weighed) return "not weighed";
  if (study.species.size() > static_cast<std::size_t>(weighting::kMaxSpecies)) {
    return "more than " + std::to_string(weighting::kMaxSpecies) + " species";
  }
  if (mode == CharacterKind::discrete) {
    // discrete_answers uses the state of each species as an index without checking it, so a
    // character that lacks data for some species has to be stopped here.
    if (static_cast<std::size_t>(w.species) != study.species.size())
      return "not every species coded";
  } else if (w.specimens > weighting::kMaxSpecimens) {
    return "more than " + std::to_string(weighting::kMaxSpecimens) + " specimens";
  }
  return {};
}

void discrete_answers(std::string& out, const Study& study, const Character& c) {
  // The states some species shows, in their order, numbered from 1.
  std::vector<std::int32_t> code(c.discrete.states.size(), 0);
  // code serves twice: first as a mark that a state occurs, then, in the loop below, as the
  // state's new number. States no species shows keep 0 and are left out. With states a, b, c and
  // species showing c, a, c, the marks 1, 0, 1 become 1, 0, 2, the names are a and c, and the
  // species answer 2, 1, 2.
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

void continuous_answers(std::string& out, const Character& c, const CharacterWeight& w) {
  line(out, std::to_string(w.specimens));
  // Written with shortest_text rather than rounded, so that the dialogue works from the same
  // floats as this study.
  line(out, shortest_text(w.q));
  for (const float x : c.continuous.values) line(out, shortest_text(x));
}

}  // namespace

DialogueAnswers dialogue_answers(const Study& study, const WeighedStudy& weighed,
                                 std::optional<CharacterKind> kind) {
  // study and weighed must list the same characters in the same order, since both are read with
  // one index below.
  DialogueAnswers answers;
  // Needed before front() is called, which requires a character to be there.
  if (study.characters.empty()) return answers;
  const CharacterKind mode = kind.value_or(study.characters.front().kind);
  // The kept characters are settled before any answer is written, because the answer after each
  // one says whether another follows, and that depends on later characters being kept.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const std::string obstacle =
        answer_obstacle(study, study.characters[i], weighed.characters[i], mode);
    if (obstacle.empty()) {
      kept.push_back(i);
    } else {
      answers.left_out.push_back(study.characters[i].name + " (" + obstacle + ")");
    }
  }
  // The text stays empty in this case, but left_out already holds the reason for every character.
  if (kept.empty()) return answers;  // the dialogue needs a character
  std::string& out = answers.text;
  // From here on the order of lines is the order of the dialogue's questions: kind, number of
  // species, their names, then each character in turn. One line too many or too few would shift
  // every later answer to the wrong question.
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
    // With three kept characters the answers here are 1, 1 and 0.
    line(out, k + 1 < kept.size() ? "1" : "0");  // another character?
  }
  line(out, "0");  // the closing answer
  return answers;
}

}  // namespace taxweight::datafile
