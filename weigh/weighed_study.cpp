// What the records of a weighed study say of themselves.
#include "weigh/weighed_study.h"

#include <algorithm>

namespace taxweight::datafile {

bool WeighedStudy::all_weighed() const {
  return std::all_of(characters.begin(), characters.end(),
                     [](const CharacterWeight& c) { return c.weighed; });
}

std::string joined_notes(const CharacterWeight& character) {
  std::string line;
  for (const std::string& note : character.notes) {
    if (!line.empty()) line += "; ";
    line += note;
  }
  return line;
}

}  // namespace taxweight::datafile
