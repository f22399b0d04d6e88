// The weigh command's road: read, weigh, write.
#include "run/weigh_run.h"

#include "study/data_file_error.h"
#include "study/file_head.h"
#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

std::string where(const std::string& source, std::int64_t line) {
  return line > 0 ? source + ":" + std::to_string(line) : source;
}

}  // namespace

WeighOutcome run_weigh(const WeighRequest& request, const Reader& reader, DataInput& input) {
  WeighOutcome outcome;
  try {
    const Study study = reader.read(input, request.table);
    WeighOptions weighing = request.weighing;
    weighing.comparisons = weighing.comparisons || request.write.pairs || request.plot;
    const WeighedStudy weighed = weigh_study(study, weighing);
    outcome.table = table_format(request.format).write(weighed, request.write);
    if (request.plot) outcome.svg = weights_svg(weighed, request.write);
    if (request.answers) {
      DialogueAnswers answers = dialogue_answers(study, weighed, request.table.forced_kind);
      outcome.answers = std::move(answers.text);
      outcome.answers_left_out = std::move(answers.left_out);
    }
    for (const Warning& warning : study.warnings) {
      outcome.warnings.push_back(where(request.source, warning.line) +
                                 ": warning: " + warning.text);
    }
    for (const std::string& warning : export_warnings(request.format, weighed, request.write)) {
      outcome.warnings.push_back(request.source + ": warning: " + warning);
    }
    outcome.all_weighed = weighed.all_weighed();
    outcome.read = true;
  } catch (const DataFileError& error) {
    outcome = WeighOutcome{};
    outcome.failure = where(request.source, error.line()) + ": " + error.what();
  }
  return outcome;
}

}  // namespace taxweight::datafile
