// The outputs of the writers as text, through a string sink.
#pragma once

#include <optional>
#include <string>

#include "writers/writers.h"

namespace taxweight::test_support {

using TableWriter = void (*)(const datafile::WeighedStudy&, const datafile::WriteOptions&,
                             datafile::OutputSink&);

inline std::string written(TableWriter writer, const datafile::WeighedStudy& study,
                           const datafile::WriteOptions& options = {}) {
  datafile::StringSink sink;
  writer(study, options, sink);
  return std::move(sink.text);
}

// The dialogue's answers for the same data, as the run writes them.
inline std::string written_answers(const datafile::Study& study,
                                   const datafile::WeighedStudy& weighed,
                                   const datafile::DialogueAnswers& answers) {
  datafile::StringSink sink;
  datafile::write_dialogue_answers(study, weighed, answers, sink);
  return std::move(sink.text);
}

}  // namespace taxweight::test_support
