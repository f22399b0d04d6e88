// The outputs of a weighed study: the table of weights in its four formats,
// the picture, and the dialogue's answers for the same data. Writers only
// format: every figure they show is in the WeighedStudy. Each writes to an
// OutputSink as it goes, and stops where the sink throws.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "study/study.h"
#include "weigh/weighed_study.h"
#include "writers/output_sink.h"
#include "writers/write_options.h"

namespace taxweight::datafile {

// An aligned table for the reader: character, kind, species, states or
// specimens per species, q, D, grade, WD, WA, note. D has 4 decimals, WD and
// WA 2, by the fixed-point rule of the dialogue's report; a D that single
// precision decides is marked "*", with the D of double precision below the
// table. Labels longer than 40 columns are cut unless `wide`; names are
// shown safely (shown_name, name_text.h). With `pairs`, then for each
// weighed continuous character: its least significant difference (or their
// range, with unequal counts), each species by mean with its mean in six
// digits, its letters (and count), and the pairs that differ.
void text_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// RFC 4180 CSV with the header
// character,kind,species,states,specimens,q,D,grade,WD,WA,note, one row per
// character in file order; numbers as the shortest text that reads back to
// the same float. With `decimal_comma`, ';' between fields and a decimal
// comma in every number, as R's write.csv2.
void csv_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// The pairs of species of every weighed continuous character as one long
// CSV table: character, species_1, species_2 (the higher mean first),
// difference, lwr, upr (Tukey's simultaneous interval, difference -/+ lsd),
// p_adj (the adjusted p-value from the studentized range), lsd (the pair's,
// in double precision) and differ (TRUE or FALSE: the method's own decision,
// in single precision). Numbers as the shortest text of the double; with
// `decimal_comma` as csv_table. Written as the pairs are made.
void pairs_csv(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// Each species of every weighed continuous character as one long CSV table:
// character, species, n, mean, sd, se, min, max (double precision; empty but
// n for a species without measurements), letters (empty when left out).
void species_csv(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// The records of the CSV table as a JSON array of objects. With `pairs`, a
// weighed continuous character's record also holds "lsd" (null with
// unequal counts, then "lsd_smallest" and "lsd_largest"), "means" (each
// species by mean, highest first: "species", with unequal counts
// "specimens", "mean", "letters" as an array of strings or null),
// "letters_note" (why the letters were left out, or null) and
// "pairs_that_differ".
void json_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// A NEXUS ASSUMPTIONS block with a WTSET of the weights, to append to the
// matrix; characters not weighed get weight 1, with a comment saying why.
// The WTSET names its CHARACTERS block when the block has a title or the
// file has several.
void nexus_weights(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// The options of the command line that change the table in some formats
// and do nothing in the others.
enum class TableOption : unsigned {
  pairs = 1u << 0,          // --pairs: means, letters and differing pairs
  weights = 1u << 1,        // --weights: WD or WA
  sort = 1u << 2,           // --sort: the rows by weight
  decimal_comma = 1u << 3,  // --decimal-comma
  wide = 1u << 4,           // --wide: long labels kept whole
  weight_scale = 1u << 5,   // --weight-scale: whole-number weights round(W x K)
};

// The formats of the table, by name: one list for the command line, its
// help, the checks of its options and the run.
struct TableFormat {
  std::string_view name;
  OutputFormat format;
  void (*write)(const WeighedStudy&, const WriteOptions&, OutputSink&);
  unsigned options = 0;  // the TableOptions it takes, or'ed

  bool takes(TableOption option) const { return (options & static_cast<unsigned>(option)) != 0; }
};
std::span<const TableFormat> table_formats();
// The row of `format`. A format without one is a fault of this program:
// asserted, and else a std::logic_error.
const TableFormat& table_format(OutputFormat format);

// One self-contained SVG, titled `title` or else after the data file's name:
// the chart of D in the order of the text table, one bar per character on a
// 0 to 5 axis over the five grade bands, with a legend of the kinds drawn,
// then one panel per weighed continuous character: each species' mean, with
// equal counts an interval as long as the least significant difference
// centred on it (two means differ exactly when their intervals do not
// meet), with unequal counts no interval (each pair has its own LSD) and
// each species' count; and its letters. No scripts, fonts or files from
// elsewhere. Each bar is a <rect class="bar"> with its D in data-d.
void weights_svg(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink);

// The characters that a dialogue run weighs the same way, and those it
// leaves out with the reason.
struct DialogueAnswers {
  CharacterKind mode = CharacterKind::discrete;
  std::vector<std::size_t> kept;      // of the study's characters, in order
  std::vector<std::string> left_out;  // "name (reason)"

  bool empty() const { return kept.empty(); }  // no character fits: no answers
};

// One mode per run: `kind` when given, else the kind of the first character.
// Holds the weighed characters of that kind that every species has data for,
// in a group the dialogue can hold (its species and specimens).
DialogueAnswers dialogue_answers(const Study& study, const WeighedStudy& weighed,
                                 std::optional<CharacterKind> kind);

// The answers of that dialogue run, one a line; nothing when it is empty.
void write_dialogue_answers(const Study& study, const WeighedStudy& weighed,
                            const DialogueAnswers& answers, OutputSink& sink);

}  // namespace taxweight::datafile
