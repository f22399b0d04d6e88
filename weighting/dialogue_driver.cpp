// The dialogue driver: the order of the screens of a run.
// Tested in tests/weighting/dialogue_test.cpp, tests/weighting/hostile_input_test.cpp,
// tests/weighting/out_of_memory_test.cpp.
#include "weighting/dialogue_driver.h"

#include <memory>
#include <new>
#include <string>

#include "methods/grade_report.h"
#include "weighting/continuous_dialogue.h"
#include "weighting/discrete_dialogue.h"
#include "weighting/report_dialogue.h"
#include "weighting/run_state.h"
#include "weighting/screen_boxes.h"

namespace taxweight::weighting {

using console::Line;

namespace {

// The record of one run: the console, the run state and the tables of both
// analyses. Every table has a fixed size and lives for the whole run; a
// Session is allocated once before the first screen and nothing after.
struct Session {
  // Both references must outlive the Session. run_dialogue sees to this by creating the writer and
  // the reader first, so they are destroyed last.
  Session(console::ScreenWriter& writer, console::AnswerReader& reader) : out(writer), in(reader) {}

  console::ScreenWriter& out;
  console::AnswerReader& in;
  RunState run;
  DiscreteTables discrete;
  // Allocates its measurement table while the Session is being constructed, whichever mode is
  // chosen later, so std::bad_alloc can come out of the constructor but not out of the continuous
  // mode's use of the table.
  ContinuousTables continuous;
  std::int32_t nova = 0;  // the report's answer to "another character?"
  // Not owned, and null when nobody listens. run_dialogue sets it after construction and before
  // the first screen.
  DegreeObserver* observer = nullptr;

  // Passes on the name currently in run.nomcarac, so it has to be called after read_character_name
  // and before the next character's name overwrites it.
  void report_degree(float d) {
    if (observer != nullptr) observer->degree(run.nomcarac, d);
  }
};

// Shared by both modes and by the repeated reads, so a failure report names the question in the
// same words wherever it arose.
constexpr console::Question kSpeciesCount = "the number of species";

// clang-format off
void write_mode_box(console::ScreenWriter& out) {
  // The width counts the columns after the leading blank, and the blanks in each line are chosen
  // to fill it: 1 + 1 + 50 + 7 + 1 = 60 for the first text line. A changed text needs its blanks
  // adjusted.
  write_border(out, 60);
  out.write_line(Line().blanks(1).literal("*").blanks(1)
                     .literal("INFORM THE TYPE OF VARIABLES THAT WILL BE ANALYZED").blanks(7)
                     .literal("*"));
  out.write_line(Line().blanks(1).literal("*")
                     .literal("(1 = Discrete Variables - Counting and Encoding)").blanks(10)
                     .literal("*"));
  // This text fills all 58 columns between the asterisks, so no blanks follow it.
  out.write_line(Line().blanks(1).literal("*")
                     .literal("(2 =Continuous variables - Measurement (weights, measures)")
                     .literal("*"));
  write_border(out, 60);
}

void write_attention_box(console::ScreenWriter& out) {
  write_border(out, 54);
  out.write_line(Line().blanks(1).literal("*").blanks(23).literal("ATTENTION").blanks(20)
                     .literal("*"));
  out.write_line(Line().blanks(1).literal("*").blanks(2)
                     .literal("Compound words must be written with a hyphen.").blanks(5)
                     .literal("*"));
  out.write_line(Line().blanks(1).literal("*").blanks(11)
                     .literal("EX: Apis-melifera, light-yellow").blanks(10).literal("*"));
  write_border(out, 54);
}

void write_discrete_count_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(12)
                         .literal("Enter the number of species").blanks(13).literal("*"));
}

// Takes the whole Session because its last line is built from run.bra, which run() must have set
// by then.
void write_continuous_count_box(Session& s) {
  write_border(s.out, 54);
  s.out.write_line(Line().blanks(1).literal("*").blanks(1)
                       .literal("How many species are part of the analyzed group?").blanks(3)
                       .literal("*"));
  s.out.write_line(Line().text(s.run.bra.view()).asterisks(54));
}

// The species table holds 100 names: a larger group is refused and the count
// asked again.
void write_too_many_species_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(7)
                         .literal("A group may have at most 100 species.").blanks(8)
                         .literal("*"));
}

void write_species_name_box(console::ScreenWriter& out, std::int32_t j) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(12).literal("Type the species name")
                         .blanks(1).integer(j, 2).blanks(16).literal("*"));
}

void write_character_prompt_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(7)
                         .literal("Which taxonomic character will be analyzed?").blanks(2)
                         .literal("*"));
}

void write_closing_prompt_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(8)
                         .literal("Type ZER0 to complete the application").blanks(7)
                         .literal("*"));
}
// clang-format on

void read_discrete_species_count(Session& s) {
  write_discrete_count_box(s.out);
  s.in.read_free_integer(s.run.nuto, kSpeciesCount);
  // Only the upper bound is tested: 100 passes and 101 is asked again. A count of 0 or less also
  // passes, and name_species then asks for no names.
  while (s.run.nuto > kMaxSpecies) {
    write_too_many_species_box(s.out);
    write_discrete_count_box(s.out);
    s.in.read_free_integer(s.run.nuto, kSpeciesCount);
  }
}

void read_continuous_species_count(Session& s) {
  write_continuous_count_box(s);
  // Uses read_fixed_integer where the discrete mode uses read_free_integer, so merging the two
  // functions would change how one mode reads its answer.
  s.in.read_fixed_integer(s.run.nuto, kSpeciesCount);
  while (s.run.nuto > kMaxSpecies) {
    write_too_many_species_box(s.out);
    write_continuous_count_box(s);
    s.in.read_fixed_integer(s.run.nuto, kSpeciesCount);
  }
}

void name_species(Session& s) {
  const std::int32_t count = s.run.nuto;  // the bound is taken once
  // The counter is a field of the run state and starts at 1, as entry() expects. With 3 species it
  // is left at 4.
  for (s.run.j = 1; s.run.j <= count; ++s.run.j) {
    write_species_name_box(s.out, s.run.j);
    s.in.read_free_text(entry(s.run.nomuto, s.run.j), "the name of a species");
    s.out.write_empty_line();
  }
}

void read_character_name(Session& s) {
  write_character_prompt_box(s.out);
  s.in.read_free_text(s.run.nomcarac, "the name of the character");
}

void run_discrete_mode(Session& s) {
  s.out.write_empty_line();
  write_attention_box(s.out);
  s.out.write_empty_line();
  read_discrete_species_count(s);
  name_species(s);
  s.out.write_empty_line();
  // Done once per mode, not per character: run_discrete_analysis clears the matrix rows it needs
  // itself, while state names stay until a later character overwrites them.
  set_discrete_start_values(s.discrete);
  s.out.write_empty_line();
  for (;;) {
    read_character_name(s);
    const std::optional<float> d = run_discrete_analysis(s.out, s.in, s.run, s.discrete);
    if (!d) continue;  // refused: the character is asked again
    // The observer hears of the degree before the report asks its question, so it has been told
    // even if the input ends there. Refused characters never reach it.
    s.report_degree(*d);
    if (run_report(s.out, s.in, s.run, ReportVariant::discrete, *d, s.nova) == NextStep::finish) {
      return;
    }
  }
}

void run_continuous_mode(Session& s) {
  read_continuous_species_count(s);
  s.out.write_empty_line();
  name_species(s);
  s.out.write_empty_line();
  // Each further character uses the same species count and names; only the character's name and
  // data are asked again. Unlike the discrete mode there is no refusal, so every pass reaches the
  // report.
  for (;;) {
    read_character_name(s);
    const float d = run_continuous_analysis(s.out, s.in, s.run, s.continuous);
    s.report_degree(d);
    if (run_report(s.out, s.in, s.run, ReportVariant::continuous, d, s.nova) == NextStep::finish) {
      return;
    }
  }
}

void run_closing(Session& s) {
  // The prompt appears at least once, and any answer other than 0 brings it back.
  do {
    write_closing_prompt_box(s.out);
    s.in.read_free_integer(s.run.icod, "the closing answer");
  } while (s.run.icod != 0);
  write_empty_lines(s.out, 3);
  s.out.write_free_text("End of Program");
}

void run(Session& s) {
  s.run.bra = text::FixedText<1>::from(" ");
  // The bound comes from graud, so methods::kGrades must have at least as many entries.
  for (std::size_t i = 0; i < s.run.graud.size(); ++i) {
    s.run.graud[i] = text::FixedText<30>::from(methods::kGrades[i]);
  }
  // Any type other than 1 or 2 brings the blank line and the box again, so the else branch below
  // can only mean 2.
  do {
    s.out.write_empty_line();
    write_mode_box(s.out);
    s.in.read_free_integer(s.run.tipo, "the type of variables");
  } while (s.run.tipo != 1 && s.run.tipo != 2);
  if (s.run.tipo == 1) {
    run_discrete_mode(s);
  } else {
    run_continuous_mode(s);
  }
  run_closing(s);
}

// Two lines: where the answer was being read and what the question expects,
// then the run-time error.
void report_failure(console::ByteSink& errors, const console::InputFailure& failure) {
  // Both lines are composed in one string and handed to the sink in a single write.
  std::string text = "taxweight: standard input, line ";
  text += std::to_string(failure.line());
  text += ": reading ";
  text += failure.question();
  text += " (";
  text += console::expected_form(failure.rule());
  text += ")\nRun-time error: ";
  text += console::read_error_message(failure.error());
  text += '\n';
  errors.write(text.data(), text.size());
}

}  // namespace

int run_dialogue(console::ByteSource& input, console::ByteSink& output, console::ByteSink& errors,
                 bool output_is_terminal, DegreeObserver* observer) {
  console::ScreenWriter writer(output, output_is_terminal);
  console::AnswerReader reader(input);
  // Stands before the try block: if this allocation fails, no screen has been written yet and the
  // exception goes straight to the caller.
  const auto session = std::make_unique<Session>(writer, reader);
  session->observer = observer;
  int status = 0;
  try {
    run(*session);
  } catch (const console::InputFailure& failure) {
    // Goes to the error sink before the final flush below, so screens still buffered come out
    // after it.
    report_failure(errors, failure);
    status = 2;
  } catch (const std::bad_alloc&) {
    writer.flush();  // the screens so far go out before main reports it
    throw;
  }
  // Reached after a normal end and after an input failure alike, so the screens up to the
  // unanswered question are still delivered with status 2.
  writer.flush();
  return status;
}

}  // namespace taxweight::weighting
