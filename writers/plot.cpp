// The weights chart and the panels of the measured characters, as SVG.
// Tested in tests/writers/plot_test.cpp, tests/plot/.
#include "writers/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "methods/letter_groups.h"
#include "text/name_text.h"
#include "text/number_text.h"
#include "text/utf8.h"
#include "writers/output_rows.h"
#include "writers/svg_writer.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

constexpr double kCharWidth = 7.0;       // a character of the 12-pixel labels, about
constexpr double kSmallWidth = 6.0;      // of the 11-pixel texts
constexpr double kBoldWidth = 8.0;       // of the 13-pixel bold headings
constexpr std::size_t kLabelChars = 40;  // longer names are cut at a word, with a tooltip
constexpr double kPanelRow = 18.0;
constexpr const char* kGrey = "#444444";
constexpr const char* kQuiet = "#666666";
// The mark after a D that single precision decides, as in the text table.
constexpr const char* kDoubleMark = "*";

double columns(std::string_view text) { return static_cast<double>(text::character_count(text)); }

// The SVG and the room it needs, grown as the parts are drawn.
struct Canvas {
  SvgWriter svg;
  double width = 620;
  double height = 0;
  void widen(double right) { width = std::max(width, right); }
};

// A text at (x, y) in a font size, with more attributes after those.
void text(Canvas& canvas, double x, double y, std::string_view content, double size,
          const Attributes& style = {}, std::string_view tooltip = {}) {
  Attributes attributes = {{"x", x}, {"y", y}, {"font-size", size}};
  attributes.insert(attributes.end(), style.begin(), style.end());
  canvas.svg.element("text", attributes, content, tooltip);
}

// A line of the axes and their ticks.
void rule(Canvas& canvas, double x1, double y1, double x2, double y2) {
  canvas.svg.element("line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"stroke", kGrey}});
}

// A name ending at x, cut to kLabelChars with the whole name as its tooltip.
void name_label(Canvas& canvas, double x, double y, const std::string& name) {
  const text::CutName shown = text::cut_name(name, kLabelChars);
  text(canvas, x, y, shown.shown, 12, {{"text-anchor", "end"}},
       shown.cut ? std::string_view(name) : std::string_view());
}

double label_width(const std::vector<std::string>& names) {
  double longest = 10;
  for (const std::string& name : names)
    longest = std::max(longest, columns(text::cut_name(name, kLabelChars).shown));
  return 16.0 + kCharWidth * longest;
}

// ---- The weights chart -------------------------------------------------------

constexpr const char* kBandColours[5] = {"#eef3f8", "#e1e9f1", "#eef3f8", "#e1e9f1", "#eef3f8"};
constexpr const char* kBandNames[5] = {"Very aggregative", "Aggregative", "Moderate",
                                       "Discriminative", "Very discriminative"};

bool has_bar(const CharacterWeight& c) { return c.weighed && std::isfinite(c.d); }

std::string_view colour_of(CharacterKind kind) {
  return kind == CharacterKind::discrete ? kDiscreteColour : kContinuousColour;
}

// The title, and a legend of the kinds of the bars drawn with what D is.
void heading(Canvas& canvas, const std::vector<const CharacterWeight*>& rows,
             std::string_view title) {
  text(canvas, 8, 24, title, 16, {{"font-weight", "bold"}});
  canvas.widen(16 + 9.5 * columns(title));
  double x = 8;
  for (const CharacterKind kind : {CharacterKind::discrete, CharacterKind::continuous}) {
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const CharacterWeight* c) { return has_bar(*c) && c->kind == kind; }))
      continue;
    canvas.svg.element("rect", {{"class", "legend"},
                                {"x", x},
                                {"y", 36.0},
                                {"width", 14.0},
                                {"height", 10.0},
                                {"fill", colour_of(kind)}});
    const std::string name = kind_name(kind);
    text(canvas, x + 18, 45, name, 12);
    x += 18 + kCharWidth * columns(name) + 18;
  }
  const std::string_view caption = "D, the degree of discrimination / aggregation, from 0 to 5";
  text(canvas, x, 45, caption, 12, {{"fill", kGrey}});
  canvas.widen(x + kCharWidth * columns(caption) + 8);
}

// The grade bands behind the bars, each named above its band.
void bands(Canvas& canvas, double x0, double top, double bottom) {
  for (int g = 0; g < 5; ++g) {
    const double x = x0 + ChartLayout::kScale * g;
    canvas.svg.element("rect", {{"class", "band"},
                                {"x", x},
                                {"y", top},
                                {"width", ChartLayout::kScale},
                                {"height", bottom - top},
                                {"fill", kBandColours[g]}});
    text(canvas, x + ChartLayout::kScale / 2, top - 8, kBandNames[g], 10,
         {{"text-anchor", "middle"}, {"fill", kGrey}}, grade_name(g));
  }
}

// One character's row: its bar, or why it has none.
void bar_row(Canvas& canvas, const CharacterWeight& c, double x0, double y) {
  name_label(canvas, x0 - 8, y + 16, c.name);
  const Attributes remark = {{"font-style", "italic"}, {"fill", kQuiet}};
  if (!c.weighed || !std::isfinite(c.d)) {
    const std::string why = !c.weighed ? "not weighed: " + joined_notes(c)
                                       : "D not defined (" + text::fixed_text(c.d, 4) + ")";
    text(canvas, x0 + 6, y + 16, why, 11, remark);
    canvas.widen(x0 + 6 + kSmallWidth * columns(why) + 16);
    return;
  }
  const double length = ChartLayout::kScale * static_cast<double>(std::clamp(c.d, 0.0f, 5.0f));
  const std::string d = text::fixed_text(c.d, 4);
  const std::string left_out =
      c.left_out > 0 ? std::to_string(c.left_out) + " species left out" : std::string();
  Attributes bar = {{"class", "bar"}, {"data-d", d}};
  std::string tooltip = c.name + ": D = " + d;
  // A D that single precision decides: marked as in the text table, the D of
  // double precision on the bar and in its tooltip.
  const bool marked = single_precision_decides(c);
  if (marked) {
    bar.emplace_back("data-d-in-double", text::fixed_text(c.d_in_double, 4));
    tooltip += "; in double precision D = " + d_in_double_text(c);
  }
  if (!left_out.empty()) tooltip += "; " + left_out;
  bar.insert(bar.end(), {{"x", x0},
                         {"y", y + (ChartLayout::kRow - ChartLayout::kBar) / 2},
                         {"width", length},
                         {"height", ChartLayout::kBar},
                         {"fill", colour_of(c.kind)}});
  canvas.svg.element("rect", bar, {}, tooltip);
  const double after = x0 + length + 4;
  const std::string shown_d = marked ? d + kDoubleMark : d;
  text(canvas, after, y + 16, shown_d, 11);
  if (!left_out.empty()) {
    const std::string shown = "(" + left_out + ")";
    const double gap = marked ? 8 : 7;  // past the D and its mark
    text(canvas, after + kSmallWidth * gap, y + 16, shown, 11, remark);
    canvas.widen(after + kSmallWidth * (gap + columns(shown)) + 12);
  }
  canvas.widen(after + kSmallWidth * columns(shown_d) + 12);
}

// Over a bar, the range of D over the resamples (--bootstrap): the 2.5% to
// the 97.5% point for a measured character, the smallest to the largest D
// with each species left out for a discrete one; capped at both ends.
void whisker(Canvas& canvas, const CharacterWeight& c, double x0, double y) {
  if (!c.stability || !std::isfinite(c.stability->low) || !std::isfinite(c.stability->high)) return;
  const Stability& s = *c.stability;
  const auto at = [&](double d) { return x0 + ChartLayout::kScale * std::clamp(d, 0.0, 5.0); };
  const double middle = y + ChartLayout::kRow / 2;
  const double cap = ChartLayout::kBar / 2 - 1;
  const std::string range = text::fixed_text(static_cast<float>(s.low), 4) + " to " +
                            text::fixed_text(static_cast<float>(s.high), 4);
  const std::string tooltip =
      c.name + ": D " + range +
      (c.kind == CharacterKind::continuous ? " in 95% of the resamples" : " with species left out");
  canvas.svg.start("g", {{"class", "stability"}, {"stroke", "#222222"}, {"stroke-width", 1.5}});
  canvas.svg.element(
      "line", {{"x1", at(s.low)}, {"y1", middle}, {"x2", at(s.high)}, {"y2", middle}}, {}, tooltip);
  for (const double d : {s.low, s.high}) {
    canvas.svg.element("line",
                       {{"x1", at(d)}, {"y1", middle - cap}, {"x2", at(d)}, {"y2", middle + cap}});
  }
  canvas.svg.end();
}

// Below the axis, with --bootstrap, what the whiskers are.
void whisker_legend(Canvas& canvas, std::int64_t resamples) {
  const std::string line = "Whiskers: the 2.5% to 97.5% points of D over " +
                           std::to_string(resamples) +
                           " resamples of each measured character's specimens; for a discrete "
                           "character, the smallest to the largest D with each species left out";
  text(canvas, 8, canvas.height, line, 11, {{"class", "stability-legend"}, {"fill", kGrey}});
  canvas.widen(16 + kSmallWidth * columns(line));
  canvas.height += 16;
}

// The axis of D under the bars, 0 to 5.
void axis_of_d(Canvas& canvas, double x0, double bottom) {
  rule(canvas, x0, bottom, x0 + 5 * ChartLayout::kScale, bottom);
  for (int d = 0; d <= 5; ++d) {
    const double x = x0 + ChartLayout::kScale * d;
    rule(canvas, x, bottom, x, bottom + 5);
    text(canvas, x, bottom + 18, std::to_string(d), 11, {{"text-anchor", "middle"}});
  }
}

// Below the axis, a line for each bar marked: the D of double precision.
void double_legend(Canvas& canvas, const std::vector<const CharacterWeight*>& rows) {
  for (const CharacterWeight* c : rows) {
    if (!single_precision_decides(*c)) continue;
    const std::string line = std::string(kDoubleMark) + " single precision decides for " +
                             text::cut_name(c->name, kLabelChars).shown +
                             ": in double precision D = " + d_in_double_text(*c);
    text(canvas, 8, canvas.height, line, 11, {{"class", "double-precision"}, {"fill", kGrey}});
    canvas.widen(16 + kSmallWidth * columns(line));
    canvas.height += 16;
  }
}

void chart(Canvas& canvas, const std::vector<const CharacterWeight*>& rows, std::string_view title,
           std::int64_t resamples) {
  std::vector<std::string> names;
  for (const CharacterWeight* c : rows) names.push_back(c->name);
  const double x0 = label_width(names);
  const double top = 84.0;
  const double bottom = top + ChartLayout::kRow * static_cast<double>(rows.size());
  heading(canvas, rows, title);
  bands(canvas, x0, top, bottom);
  for (std::size_t i = 0; i < rows.size(); ++i)
    bar_row(canvas, *rows[i], x0, top + ChartLayout::kRow * static_cast<double>(i));
  for (std::size_t i = 0; i < rows.size(); ++i)
    whisker(canvas, *rows[i], x0, top + ChartLayout::kRow * static_cast<double>(i));
  axis_of_d(canvas, x0, bottom);
  canvas.widen(x0 + 5 * ChartLayout::kScale + 24);
  canvas.height = bottom + 40;
  double_legend(canvas, rows);
  if (resamples > 0) whisker_legend(canvas, resamples);
}

// ---- The panels of the measured characters -----------------------------------

// The range of values a panel spans: the finite means, with half an LSD on
// each side when the intervals are drawn, and a margin.
struct Scale {
  double lo = 0, hi = 1;
  double span = 5 * ChartLayout::kScale;
  double x0 = 0;
  double at(double v) const { return x0 + (v - lo) / (hi - lo) * span; }
};

Scale panel_scale(const CharacterWeight& c, double half, double x0) {
  Scale s;
  s.x0 = x0;
  bool any = false;
  for (const float mean : c.means) {
    if (!std::isfinite(mean)) continue;
    s.lo = any ? std::min(s.lo, mean - half) : mean - half;
    s.hi = any ? std::max(s.hi, mean + half) : mean + half;
    any = true;
  }
  if (!(s.hi > s.lo)) {
    s.lo -= 1;
    s.hi += 1;
  }
  const double margin = (s.hi - s.lo) * 0.05;
  s.lo -= margin;
  s.hi += margin;
  return s;
}

// The heading of a panel and the lines that say what it draws.
void panel_heading(Canvas& canvas, const CharacterWeight& c, double top) {
  std::string heading = c.name + ": species means, least significant difference of the Tukey test ";
  std::vector<std::string> caption;
  if (c.unequal_counts()) {
    heading +=
        "from " + text::readable_text(c.lsd_smallest) + " to " + text::readable_text(c.lsd_largest);
    caption = {
        "Specimens per species differ (n), so each pair has its own least significant "
        "difference (the Tukey\xE2\x80\x93Kramer form): no interval is drawn.",
        "Each point is a species mean; species that share a letter do not differ."};
  } else {
    heading += text::readable_text(c.lsd);
    caption = {
        "Each interval is one LSD long, centred on a mean: two species differ when their "
        "intervals do not meet;",
        "species that share a letter do not differ."};
  }
  text(canvas, 8, top, heading, 13, {{"font-weight", "bold"}});
  canvas.widen(16 + kBoldWidth * columns(heading));
  for (std::size_t i = 0; i < caption.size(); ++i) {
    text(canvas, 8, top + 16 + 14 * static_cast<double>(i), caption[i], 11, {{"fill", kGrey}});
    canvas.widen(16 + kSmallWidth * columns(caption[i]));
  }
}

// Ticks under a panel at round values: 1, 2 or 5 times a power of ten apart,
// about five of them.
void panel_axis(Canvas& canvas, const Scale& s, double bottom) {
  rule(canvas, s.x0, bottom, s.x0 + s.span, bottom);
  const double raw = (s.hi - s.lo) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  for (double v = std::ceil(s.lo / step) * step; v <= s.hi; v += step) {
    const double x = s.at(v);
    rule(canvas, x, bottom, x, bottom + 5);
    char tick[32];
    const double shown = std::fabs(v) < step / 1000 ? 0.0 : v;
    const auto end = std::to_chars(tick, tick + sizeof tick, shown, std::chars_format::general, 6);
    text(canvas, x, bottom + 18, std::string_view(tick, static_cast<std::size_t>(end.ptr - tick)),
         11, {{"text-anchor", "middle"}});
  }
}

// One species of a panel: its mean as a point, with its interval when the
// counts are equal, then its letters and, with unequal counts, its count.
struct PanelColumns {
  double letters = 0;  // x of the letters
  double count = 0;    // x of "n = 4"
};

void panel_row(Canvas& canvas, const WeighedStudy& study, const CharacterWeight& c, std::size_t j,
               const Scale& s, double half, const PanelColumns& at, double y) {
  name_label(canvas, s.x0 - 8, y + 13, study.species[j]);
  const float mean = c.means[j];
  const bool counted = c.unequal_counts() && j < c.counts.size();
  const std::string n = counted ? "n = " + std::to_string(c.counts[j]) : std::string();
  if (!std::isfinite(mean)) {
    text(canvas, s.x0 + 6, y + 13, "left out", 11, {{"font-style", "italic"}, {"fill", kQuiet}});
  } else {
    if (half > 0) {
      canvas.svg.element("line", {{"class", "lsd"},
                                  {"x1", s.at(mean - half)},
                                  {"y1", y + 9},
                                  {"x2", s.at(mean + half)},
                                  {"y2", y + 9},
                                  {"stroke", "#888888"},
                                  {"stroke-width", 3.0}});
    }
    canvas.svg.element(
        "circle",
        {{"class", "mean"},
         {"cx", s.at(mean)},
         {"cy", y + 9},
         {"r", 4.0},
         {"fill", kContinuousColour}},
        {}, study.species[j] + ": mean " + text::readable_text(mean) + (n.empty() ? "" : ", " + n));
  }
  const SpeciesLetters& groups = c.comparisons->letters;
  if (!groups.empty()) text(canvas, at.letters, y + 13, methods::letters_text(groups[j]), 12);
  if (counted) text(canvas, at.count, y + 13, n, 11, {{"fill", kGrey}});
}

void panel(Canvas& canvas, const WeighedStudy& study, const CharacterWeight& c) {
  const double top = canvas.height + 30;
  const double half = !c.unequal_counts() && std::isfinite(c.lsd) && c.lsd > 0 ? c.lsd / 2.0 : 0.0;
  const Scale s = panel_scale(c, half, label_width(study.species));
  panel_heading(canvas, c, top);
  const Comparisons& compared = *c.comparisons;
  double letters = 0;
  for (std::size_t j = 0; j < compared.letters.size(); ++j)
    letters = std::max(letters, columns(methods::letters_text(compared.letters[j])));
  const PanelColumns at{s.x0 + s.span + 12, s.x0 + s.span + 12 + kCharWidth * letters + 14};
  const double first = top + 44;
  if (compared.letters.empty()) {
    const std::string note = "letters left out: " + compared.letters_note;
    text(canvas, at.letters, first + 13, note, 11, {{"font-style", "italic"}, {"fill", kQuiet}});
    canvas.widen(at.letters + kSmallWidth * columns(note) + 12);
  }
  for (std::size_t j = 0; j < study.species.size() && j < c.means.size(); ++j)
    panel_row(canvas, study, c, j, s, half, at, first + kPanelRow * static_cast<double>(j));
  const double bottom = first + kPanelRow * static_cast<double>(study.species.size()) + 4;
  panel_axis(canvas, s, bottom);
  canvas.widen(
      (c.unequal_counts() ? at.count + kSmallWidth * 10 : at.letters + kCharWidth * letters) + 24);
  canvas.height = bottom + 30;
}

// The picture's title: the one asked for, else the data file's name.
std::string title_of(const WriteOptions& options) {
  if (!options.title.empty()) return options.title;
  return "Weights of the characters of " + std::string(text::file_name(options.source));
}

}  // namespace

void weights_svg(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  Canvas canvas;
  canvas.svg.element(
      "rect", {{"x", "0"}, {"y", "0"}, {"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  chart(canvas, rows_in_order(study, options.order), title_of(options), study.bootstrap);
  for (const CharacterWeight& c : study.characters) {
    if (c.comparisons && !c.means.empty()) panel(canvas, study, c);
  }
  const double width = std::ceil(canvas.width);
  const double height = std::ceil(canvas.height);
  Attribute view_box("viewBox", "0 0 " + std::to_string(static_cast<long>(width)) + " " +
                                    std::to_string(static_cast<long>(height)));
  canvas.svg.document({{"xmlns", "http://www.w3.org/2000/svg"},
                       {"width", width},
                       {"height", height},
                       view_box,
                       {"font-family", "sans-serif"}},
                      sink);
}

}  // namespace taxweight::datafile
