// The weights as a TNT script of ccode commands.
// Tested in tests/writers/exports_test.cpp, tests/export_programs.sh.
#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "writers/exports.h"

namespace taxweight::datafile {

namespace {

// The text of a quote: it ends at the first ';' and holds one line.
std::string quote_text(std::string text) {
  for (char& c : text) {
    if (c == ';') c = ',';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

// The scale as it was given: 5, 2.5.
std::string scale_text(double scale) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, scale).ptr;
  return std::string(digits, end);
}

std::string numbers(const std::vector<std::size_t>& characters) {
  std::string text;
  for (const std::size_t i : characters) text += ' ' + std::to_string(i);
  return text;
}

}  // namespace

std::string tnt_script(const WeighedStudy& study, const WriteOptions& options) {
  const bool wd = options.weights == WeightChoice::wd;
  std::string out = "quote taxweight: " + std::string(wd ? "WD" : "WA") + " x " +
                    scale_text(options.weight_scale) + " for " + quote_text(options.source) + ";\n";
  // The characters grouped by their weight, in the order the weights first come.
  std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> groups;
  std::vector<std::size_t> eliminated;
  std::vector<std::string> continuous;
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    if (c.kind == CharacterKind::continuous) {
      continuous.push_back(std::to_string(i) + " " + quote_text(c.name));
      continue;
    }
    if (c.eliminated) eliminated.push_back(i);
    const std::int64_t weight = whole_weight(c, options);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [weight](const auto& g) { return g.first == weight; });
    if (group == groups.end()) group = groups.insert(groups.end(), {weight, {}});
    group->second.push_back(i);
  }
  if (!continuous.empty()) {
    out += "quote continuous characters left out, with no discrete states:";
    for (std::size_t k = 0; k < continuous.size(); ++k)
      out += (k == 0 ? " " : ", ") + continuous[k];
    out += ";\n";
  }
  for (const auto& [weight, characters] : groups) {
    out += "ccode /" + std::to_string(weight) + numbers(characters) + ";\n";
  }
  if (!eliminated.empty()) out += "ccode ]" + numbers(eliminated) + ";\n";
  return out + "proc/;\n";
}

}  // namespace taxweight::datafile
