// The weigh command's road: read, weigh, write.
#include "run/weigh_run.h"

#include <utility>

#include "readers/nexus/nexus_reader.h"
#include "readers/table/table_reader.h"
#include "study/data_file_error.h"
#include "study/file_head.h"

namespace taxweight::datafile {

namespace {

std::string read_all(DataInput& input) {
  std::string content;
  char block[65536];
  for (std::size_t got; (got = input.read(block, sizeof block)) > 0;) content.append(block, got);
  return content;
}

// NEXUS when the head of the file says so, else a table.
Study read_study(DataInput& input, const WeighRequest& request) {
  if (sniff_head(input.peek(4096)).nexus) return read_nexus(read_all(input));
  return read_table(input, request.table);
}

std::string where(const std::string& source, std::int64_t line) {
  return line > 0 ? source + ":" + std::to_string(line) : source;
}

}  // namespace

WeighRun::WeighRun(const WeighRequest& request, DataInput& input) : request_(request) {
  try {
    study_ = read_study(input, request_);
    WeighOptions weighing = request_.weighing;
    weighing.comparisons = weighing.comparisons || request_.write.pairs || request_.plot;
    weighed_ = weigh_study(study_, weighing);
    if (request_.answers) answers_ = dialogue_answers(study_, weighed_, request_.table.forced_kind);
    for (const Warning& warning : study_.warnings) {
      warnings_.push_back(where(request_.source, warning.line) + ": warning: " + warning.text);
    }
    read_ = true;
  } catch (const DataFileError& error) {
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

void WeighRun::write_svg(OutputSink& sink) const {
  if (read_) weights_svg(weighed_, request_.write, sink);
}

void WeighRun::write_answers(OutputSink& sink) const {
  if (read_) write_dialogue_answers(study_, weighed_, answers_, sink);
}

WeighOutcome run_weigh(const WeighRequest& request, DataInput& input) {
  const WeighRun run(request, input);
  WeighOutcome outcome;
  if (!run.read()) {
    outcome.failure = run.failure();
    return outcome;
  }
  StringSink table, svg, answers;
  run.write_table(table);
  if (request.plot) run.write_svg(svg);
  if (request.answers) run.write_answers(answers);
  outcome.read = true;
  outcome.all_weighed = run.all_weighed();
  outcome.table = std::move(table.text);
  outcome.svg = std::move(svg.text);
  outcome.answers = std::move(answers.text);
  outcome.answers_left_out = run.answers().left_out;
  outcome.warnings = run.warnings();
  return outcome;
}

}  // namespace taxweight::datafile
