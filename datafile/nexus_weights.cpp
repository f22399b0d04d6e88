// The weights as a NEXUS ASSUMPTIONS block with a WTSET.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "datafile/number_text.h"
#include "datafile/writers.h"

namespace taxweight::datafile {

namespace {

// NEXUS comments end at "]": keep them out of the text of a comment.
std::string comment_text(std::string text) {
  std::replace(text.begin(), text.end(), ']', ')');
  std::replace(text.begin(), text.end(), '[', '(');
  return text;
}

}  // namespace

std::string nexus_weights(const WeighedStudy& study, const WriteOptions& options) {
  const bool wd = options.weights == WeightChoice::wd;
  std::string out = "[Weights of " + std::string(wd ? "discriminative" : "aggregate") +
                    " potential (" + (wd ? "WD" : "WA") + ") by taxweight, for " +
                    comment_text(options.source) + "]\n";
  out += "BEGIN ASSUMPTIONS;\n";
  // Characters grouped by their weight, in the order the weights first come.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const float weight = wd ? c.weights.wd : c.weights.wa;
    std::string text = "1";
    if (c.weighed && !std::isnan(weight)) {
      text = fixed_text(weight, 2);
    } else {
      out += "\t[" + std::to_string(i + 1) + " " + comment_text(c.name) + ": not weighed (" +
             comment_text(joined_notes(c)) + "), weight 1]\n";
    }
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == text; });
    if (group == groups.end()) group = groups.insert(groups.end(), {text, {}});
    group->second.push_back(i + 1);
  }
  out += std::string("\tWTSET * ") + (wd ? "taxweight_WD" : "taxweight_WA") + " =";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out += (g == 0 ? " " : ", ") + groups[g].first + ":";
    for (const std::size_t number : groups[g].second) out += ' ' + std::to_string(number);
  }
  return out + ";\nEND;\n";
}

}  // namespace taxweight::datafile
