// The table of weights as aligned text, with the species means, letters and
// differing pairs of each measured character on request.
// Tested in tests/weigh/weigh_test.cpp, tests/weigh_cases/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "methods/letter_groups.h"
#include "text/name_text.h"
#include "text/number_text.h"
#include "text/utf8.h"
#include "writers/output_fields.h"
#include "writers/output_rows.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// Character labels longer than this many columns are cut, unless `wide`.
constexpr std::size_t kLabelColumns = 40;
// The mark after a D that single precision decides, explained below the table.
constexpr const char* kDoubleMark = "*";

using Cells = std::vector<std::vector<std::string>>;

// Cells padded to the widest of their column, two blanks apart, no blank at
// the end of a line; each line after `indent`.
std::string aligned(const Cells& cells, const std::vector<bool>& right_aligned,
                    const std::string& indent = {}) {
  std::vector<std::size_t> widths(right_aligned.size(), 0);
  for (const auto& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], text::character_count(row[i]));
  }
  std::string out;
  for (const auto& row : cells) {
    std::string line = indent;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      const std::string pad(widths[i] - text::character_count(row[i]), ' ');
      line += right_aligned[i] ? pad + row[i] : row[i] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

// A name as the table shows it: safe for the screen, and, in the column of
// character labels, cut unless `wide`.
std::string shown(std::string_view name, const WriteOptions& options) {
  return text::shown_name(name, options.terminal);
}
std::string label(std::string_view name, const WriteOptions& options) {
  std::string safe = shown(name, options);
  return options.wide ? safe : text::cut_name(safe, kLabelColumns).shown;
}

// A column of the table: the fields under one heading (a character has a
// value for at most one of them); numbers right-aligned.
struct Column {
  std::string_view heading;
  std::vector<const OutputField*> fields;
  bool right_aligned = false;
};

// With `resampled`, the column of the resamples last.
std::vector<Column> table_columns(bool resampled) {
  std::vector<Column> columns;
  for (const OutputField& field : output_fields()) {
    if (field.json_only || !field.aligned) continue;
    if (columns.empty() || columns.back().heading != field.heading) {
      columns.push_back({field.heading, {}, field.table_form.kind != NumberForm::text});
    }
    columns.back().fields.push_back(&field);
  }
  if (resampled) {
    const OutputField& stability = resampled_fields().front();
    columns.push_back({stability.heading, {&stability}, false});
  }
  return columns;
}

// With `marks`, every value of a field so marked has a mark or a blank
// after it, so that the decimal points stay in line.
std::vector<std::string> weight_row(const CharacterWeight& c, const std::vector<Column>& columns,
                                    const WriteOptions& options, bool marks) {
  std::vector<std::string> row;
  for (const Column& column : columns) {
    std::string cell;
    for (const OutputField* field : column.fields) {
      const FieldValue value = field->value(c);
      if (std::holds_alternative<std::monostate>(value)) continue;
      cell = field_text(value, field->table_form);
      if (field->table_form.kind == NumberForm::text) {
        cell = field->label ? label(cell, options) : shown(cell, options);
      }
      if (field->precision_mark && marks) cell += single_precision_decides(c) ? kDoubleMark : " ";
      break;
    }
    row.push_back(std::move(cell));
  }
  return row;
}

// The line below the table for a D that single precision decides: the D of
// double precision.
std::string double_footer(const CharacterWeight& c, const WriteOptions& options) {
  return std::string(kDoubleMark) + " single precision decides for " + label(c.name, options) +
         ": in double precision D = " + d_in_double_text(c) + "\n";
}

// The first line of a character's section: its least significant difference,
// or the range of them when each pair has its own.
std::string pair_heading(const CharacterWeight& c, const WriteOptions& options) {
  const std::string name = shown(c.name, options);
  if (c.unequal_counts()) {
    return name +
           ": each pair has its own least significant difference of the Tukey test (the "
           "Tukey-Kramer form), from " +
           text::readable_text(c.lsd_smallest) + " to " + text::readable_text(c.lsd_largest) + "\n";
  }
  return name + ": the least significant difference of the Tukey test is " +
         text::readable_text(c.lsd) + "\n";
}

// The table of means: species, (specimens,) mean, letters.
std::string means_table(const WeighedStudy& study, const CharacterWeight& c,
                        const WriteOptions& options) {
  const Comparisons& compared = *c.comparisons;
  const bool counts = c.unequal_counts();
  const bool letters = !compared.letters.empty();
  std::vector<std::string> header = {"species"};
  if (counts) header.push_back("specimens");
  header.push_back("mean");
  if (letters) header.push_back("letters");
  Cells cells = {header};
  for (const std::size_t j : species_by_mean(study, compared)) {
    std::vector<std::string> row = {shown(study.species[j], options)};
    if (counts) row.push_back(j < c.counts.size() ? std::to_string(c.counts[j]) : "");
    row.push_back(j < c.means.size() && !std::isnan(c.means[j]) ? text::readable_text(c.means[j])
                                                                : "left out");
    if (letters) row.push_back(methods::letters_text(compared.letters[j]));
    cells.push_back(std::move(row));
  }
  std::vector<bool> right(header.size(), true);
  right.front() = false;
  if (letters) right.back() = false;
  std::string out = aligned(cells, right, "  ");
  if (!letters) out += "  letters left out: " + shown(compared.letters_note, options) + "\n";
  return out;
}

// A statistic in the text of the --pairs block: six significant digits.
std::string statistic(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// "F(3, 36) = 12.3, p = 0.0001".
std::string f_test(const statistics::AnovaTable& table) {
  return "F(" + std::to_string(table.df_between) + ", " + std::to_string(table.df_within) +
         ") = " + statistic(table.f) + ", p = " + statistic(table.p);
}

// The pairs the text shows without --wide: those nearest the method's edge.
constexpr std::size_t kShownPairs = 20;

// How near a pair is to the edge of the method's decision: its difference
// as a share of its lsd, 1 at the edge.
double edge_distance(const SpeciesPair& pair) {
  const double distance = std::fabs(pair.tukey.difference / pair.tukey.lsd - 1.0);
  return std::isnan(distance) ? std::numeric_limits<double>::infinity() : distance;
}

// The analysis of variance, the test of equal variances and the pairs with
// their intervals and adjusted p-values, cut to the kShownPairs nearest the
// edge of the method's decision unless `wide`. Columns are set by the
// widest name, so that the pairs are written as they are made.
void statistics_section(SinkBuffer& out, const CharacterWeight& c,
                        const std::vector<std::string>& names, bool wide) {
  const MeasuredStatistics& a = *c.analysis;
  out += "  analysis of variance (double precision): " + f_test(a.anova) + "; between SS " +
         statistic(a.anova.ss_between) + ", MS " + statistic(a.anova.ms_between) + "; within SS " +
         statistic(a.anova.ss_within) + ", MS " + statistic(a.anova.ms_within) + "\n";
  out +=
      "  equal variances (Brown\xE2\x80\x93"
      "Forsythe): " +
      f_test(a.brown_forsythe) + "\n";
  std::size_t width = std::string_view("species 2").size();
  for (const std::size_t j : c.comparisons->differing.species()) {
    width = std::max(width, text::character_count(names[j]));
  }
  const auto padded = [](const std::string& text, std::size_t columns, bool right) {
    const std::string pad(columns - std::min(columns, text::character_count(text)), ' ');
    return right ? pad + text : text + pad;
  };
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string row =
        "    " + padded(cells[0], width, false) + "  " + padded(cells[1], width, false);
    for (std::size_t i = 2; i < cells.size(); ++i) row += "  " + padded(cells[i], 12, true);
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  };
  const auto pair_line = [&](const SpeciesPair& pair) {
    line({names[pair.first], names[pair.second], statistic(pair.tukey.difference),
          statistic(pair.tukey.lwr), statistic(pair.tukey.upr), statistic(pair.tukey.p_adjusted),
          pair.differ ? "yes" : "no"});
  };
  out +=
      "  pairs (Tukey's intervals and adjusted p in double precision; differ: the method's "
      "decision):\n";
  line({"species 1", "species 2", "difference", "lwr", "upr", "p adj", "differ"});
  if (wide) {
    for_each_species_pair(c, pair_line);
    return;
  }
  // The nearest kShownPairs, by distance and then pair order, held in a heap
  // whose top is the farthest of them.
  using Kept = std::pair<std::pair<double, std::size_t>, SpeciesPair>;
  const auto farther = [](const Kept& x, const Kept& y) { return x.first < y.first; };
  std::vector<Kept> kept;
  std::size_t pairs = 0;
  for_each_species_pair(
      c,
      [&](const SpeciesPair& pair) {
        const Kept entry{{edge_distance(pair), pairs++}, pair};
        if (kept.size() < kShownPairs) {
          kept.push_back(entry);
          std::push_heap(kept.begin(), kept.end(), farther);
        } else if (farther(entry, kept.front())) {
          std::pop_heap(kept.begin(), kept.end(), farther);
          kept.back() = entry;
          std::push_heap(kept.begin(), kept.end(), farther);
        }
      },
      false);
  std::sort(kept.begin(), kept.end(),
            [](const Kept& x, const Kept& y) { return x.first.second < y.first.second; });
  for (Kept& entry : kept) {
    adjusted_p(c, entry.second);
    pair_line(entry.second);
  }
  if (pairs > kept.size()) {
    out += "    " + std::to_string(pairs - kept.size()) + " of " + std::to_string(pairs) +
           " pairs left out: those farthest from the edge of the decision (--wide shows all)\n";
  }
}

// The species of a measured character, with their means and letters, and the
// pairs that differ, written to `out` as they come: the list of pairs may
// run to gigabytes.
void pair_section(SinkBuffer& out, const WeighedStudy& study, const CharacterWeight& c,
                  const WriteOptions& options) {
  out += "\n";
  out += pair_heading(c, options);
  out += means_table(study, c, options);
  const Comparisons& compared = *c.comparisons;
  out += "  pairs that differ:";
  // Each name made safe once: the list may name a species a thousand times.
  std::vector<std::string> names;
  names.reserve(study.species.size());
  for (const std::string& name : study.species) names.push_back(shown(name, options));
  bool first = true;
  compared.differing.for_each_row([&](std::size_t a, std::span<const std::size_t> partners) {
    for (const std::size_t b : partners) {
      out += first ? " " : ", ";
      first = false;
      out += names[a];
      out += '/';
      out += names[b];
    }
  });
  if (first) out += " none";
  out += "\n";
  if (c.analysis) statistics_section(out, c, names, options.wide);
}

}  // namespace

void text_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  const std::vector<const CharacterWeight*> rows = rows_in_order(study, options.order);
  const bool marks = std::any_of(rows.begin(), rows.end(), [](const CharacterWeight* c) {
    return single_precision_decides(*c);
  });
  const std::vector<Column> columns = table_columns(study.bootstrap > 0);
  Cells cells(1);
  std::vector<bool> right_aligned;
  for (const Column& column : columns) {
    cells[0].emplace_back(column.heading);
    right_aligned.push_back(column.right_aligned);
  }
  for (const CharacterWeight* c : rows) cells.push_back(weight_row(*c, columns, options, marks));
  SinkBuffer out(sink);
  out += aligned(cells, right_aligned);
  for (const CharacterWeight* c : rows) {
    if (single_precision_decides(*c)) out += double_footer(*c, options);
  }
  if (options.pairs) {
    for (const CharacterWeight* c : rows) {
      if (c->comparisons) pair_section(out, study, *c, options);
    }
  }
  out.flush();
}

}  // namespace taxweight::datafile
