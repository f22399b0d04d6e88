// The weigh command's road: read, weigh, write.
#include "run/weigh_run.h"

#include <algorithm>
#include <string>
#include <utility>

#include "pool/worker_pool.h"
#include "study/data_file_error.h"
#include "study/file_head.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// The warning of a run on fewer threads than --jobs asked for, if any.
std::string threads_warning(const WorkerPool& pool) {
  const std::size_t missing = pool.missing();
  if (missing == 0) return {};
  return "warning: " + std::to_string(missing) + " of " + std::to_string(pool.threads_wanted()) +
         " threads could not be started: weighing on " +
         std::to_string(pool.threads_wanted() - missing);
}

std::string where(const std::string& source, std::int64_t line) {
  return line > 0 ? source + ":" + std::to_string(line) : source;
}

}  // namespace

WeighOutcome run_weigh(const WeighRequest& request, const Reader& reader, DataInput& input) {
  WeighOutcome outcome;
  // One pool for the reading and the weighing; what a task throws comes up
  // here as it would from the run's own thread.
  WorkerPool pool(static_cast<std::size_t>(std::max(request.weighing.jobs, 1)) - 1);
  try {
    const Study study = reader.read(input, request.table, pool);
    WeighOptions weighing = request.weighing;
    weighing.comparisons = weighing.comparisons || request.write.pairs || request.plot;
    const WeighedStudy weighed = weigh_study(study, weighing, pool);
    outcome.table = table_format(request.format).write(weighed, request.write);
    if (request.plot) outcome.svg = weights_svg(weighed, request.write);
    if (request.answers) {
      DialogueAnswers answers = dialogue_answers(study, weighed, request.table.forced_kind);
      outcome.answers = std::move(answers.text);
      outcome.answers_left_out = std::move(answers.left_out);
    }
    if (std::string warning = threads_warning(pool); !warning.empty()) {
      outcome.warnings.push_back(std::move(warning));
    }
    for (const Warning& warning : study.warnings) {
      outcome.warnings.push_back(where(request.source, warning.line) +
                                 ": warning: " + warning.text);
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
