// The weights as a NEXUS ASSUMPTIONS block with a WTSET.
// Tested in tests/writers/nexus_weights_test.cpp.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "text/number_text.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// NEXUS comments end at "]", and the comment of a character is one line:
// no brackets and no line break in the text of a comment.
std::string comment_text(std::string text) {
  for (char& c : text) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// A NEXUS word in single quotes, a quote in it doubled: any text reads back
// whole, blanks, punctuation and underscores kept.
std::string quoted_word(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') word += '\'';
    word += c;
  }
  return word + "'";
}

// The CHARACTERS block that the weights are for, when the WTSET must name
// it: its TITLE, or, for an untitled block among several, the title NCL
// gives the first character block of a file ("Untitled CHARACTERS Block 1").
std::string block_reference(const WeighedStudy& study) {
  if (!study.block_title.empty()) return " (CHARACTERS = " + quoted_word(study.block_title) + ")";
  if (study.character_blocks > 1) return " (CHARACTERS = 'Untitled CHARACTERS Block 1')";
  return "";
}

// Why a character has weight 1.
std::string unweighed_comment(std::size_t number, const CharacterWeight& c) {
  const std::string notes = joined_notes(c);
  return "\t[" + std::to_string(number) + " " + comment_text(c.name) + ": " +
         (c.weighed ? "D not defined" : "not weighed") +
         (notes.empty() ? "" : " (" + comment_text(notes) + ")") + ", weight 1]\n";
}

}  // namespace

void nexus_weights(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  const bool wd = options.weights == WeightChoice::wd;
  SinkBuffer out(sink);
  out += "[Weights of " + std::string(wd ? "discriminative" : "aggregate") + " potential (" +
         (wd ? "WD" : "WA") + ") by taxweight, for " + comment_text(options.source) + "]\n";
  out += "BEGIN ASSUMPTIONS;\n";
  // Characters grouped by their weight, in the order the weights first come.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const float weight = wd ? c.weights.wd : c.weights.wa;
    std::string text = "1";
    if (c.weighed && !std::isnan(weight)) {
      text = text::fixed_text(weight, 2);
    } else {
      out += unweighed_comment(i + 1, c);
    }
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == text; });
    if (group == groups.end()) group = groups.insert(groups.end(), {text, {}});
    group->second.push_back(i + 1);
  }
  const std::string name = wd ? "taxweight_WD" : "taxweight_WA";
  // Two defaults in one file contradict each other: beside the file's own
  // WTSET *, this one is chosen by its name.
  if (study.default_weight_set) {
    out +=
        "\t[The matrix has a WTSET * of its own, so this one is not the default: choose it by "
        "its name, " +
        name + "]\n";
  }
  out += "\tWTSET " + std::string(study.default_weight_set ? "" : "* ") + name +
         block_reference(study) + " =";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out += (g == 0 ? " " : ", ") + groups[g].first + ":";
    for (const std::size_t number : groups[g].second) out += ' ' + std::to_string(number);
  }
  out += ";\nEND;\n";
  out.flush();
}

}  // namespace taxweight::datafile
