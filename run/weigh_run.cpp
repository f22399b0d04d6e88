// The weigh command's road: read, weigh, write.
// Tested in tests/run/agreement_test.cpp.
#include "run/weigh_run.h"

#include <algorithm>
#include <string>
#include <utility>

#include "pool/worker_pool.h"
#include "study/data_file_error.h"
#include "writers/exports.h"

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

// A line of 0 or less means the message has no line to point at: "a.csv" with 12 gives "a.csv:12",
// with 0 plain "a.csv".
std::string where(const std::string& source, std::int64_t line) {
  return line > 0 ? source + ":" + std::to_string(line) : source;
}

}  // namespace

// The request is copied, so later writes don't depend on the caller's. The pool is asked for one
// thread fewer than jobs: 8 gives 7, and 0 or less is raised to 1 first, so the unsigned count is
// 0 and can't wrap.
WeighRun::WeighRun(const WeighRequest& request, const Reader& reader, DataInput& input)
    : request_(request) {
  // One pool for the reading and the weighing; what a task throws comes up
  // here as it would from the run's own thread.
  WorkerPool pool(static_cast<std::size_t>(std::max(request.weighing.jobs, 1)) - 1);
  // Only a DataFileError becomes failure(); any other exception leaves the constructor, and no run
  // exists.
  try {
    study_ = reader.read(input, request_.table, pool);
    WeighOptions weighing = request_.weighing;
    // Asking for any of these four outputs switches comparisons on, in a local copy; request_
    // keeps what was asked.
    weighing.comparisons = weighing.comparisons || request_.write.pairs || request_.plot ||
                           request_.pairs_csv || request_.species_csv;
    weighed_ = weigh_study(study_, weighing, pool);
    if (request_.answers) answers_ = dialogue_answers(study_, weighed_, request_.table.forced_kind);
    if (std::string warning = threads_warning(pool); !warning.empty()) {
      warnings_.push_back(std::move(warning));
    }
    for (const Warning& warning : study_.warnings) {
      warnings_.push_back(where(request_.source, warning.line) + ": warning: " + warning.text);
    }
    // These come last because they depend on the weighed result; they concern the output, so they
    // carry no line number.
    for (const std::string& warning : export_warnings(request_.format, weighed_, request_.write)) {
      warnings_.push_back(request_.source + ": warning: " + warning);
    }
    // Set after every step that can throw, since the write methods take it as proof that the
    // results are complete.
    read_ = true;
  } catch (const DataFileError& error) {
    // The error may come after some members were filled, so all are emptied and no partial result
    // shows beside the failure.
    study_ = Study{};
    weighed_ = WeighedStudy{};
    answers_ = DialogueAnswers{};
    warnings_.clear();
    failure_ = where(request_.source, error.line()) + ": " + error.what();
  }
}

void WeighRun::write_table(OutputSink& sink) const {
  if (read_) table_format(request_.format).write(weighed_, request_.write, sink);
}

void WeighRun::write_pairs_csv(OutputSink& sink) const {
  if (read_) pairs_csv(weighed_, request_.write, sink);
}

void WeighRun::write_species_csv(OutputSink& sink) const {
  if (read_) species_csv(weighed_, request_.write, sink);
}

void WeighRun::write_svg(OutputSink& sink) const {
  if (read_) weights_svg(weighed_, request_.write, sink);
}

void WeighRun::write_picture(PictureFormat format, OutputSink& sink) const {
  // No check of read_ is needed before this call: write_svg makes its own.
  if (format == PictureFormat::svg) return write_svg(sink);
  if (!read_) return;
  StringSink svg;
  write_svg(svg);
  // The qualifier is needed: inside the class the plain name finds the member, which hides the
  // namespace's function.
  datafile::write_picture(svg.text, format, sink);
}

void WeighRun::write_answers(OutputSink& sink) const {
  if (read_) write_dialogue_answers(study_, weighed_, answers_, sink);
}

WeighOutcome run_weigh(const WeighRequest& request, const Reader& reader, DataInput& input) {
  const WeighRun run(request, reader, input);
  WeighOutcome outcome;
  if (!run.read()) {
    outcome.failure = run.failure();
    return outcome;
  }
  StringSink table, svg, answers, pairs, species;
  // The table is written for every run that was read; an output not asked for leaves its sink, and
  // so its string, empty.
  run.write_table(table);
  if (request.pairs_csv) run.write_pairs_csv(pairs);
  if (request.species_csv) run.write_species_csv(species);
  if (request.plot) run.write_svg(svg);
  if (request.answers) run.write_answers(answers);
  outcome.read = true;
  outcome.all_weighed = run.all_weighed();
  outcome.table = std::move(table.text);
  outcome.svg = std::move(svg.text);
  outcome.answers = std::move(answers.text);
  outcome.pairs_csv = std::move(pairs.text);
  outcome.species_csv = std::move(species.text);
  outcome.answers_left_out = run.answers().left_out;
  outcome.warnings = run.warnings();
  return outcome;
}

}  // namespace taxweight::datafile
