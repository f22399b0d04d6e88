// The weights chart and the panels of the measured characters, as SVG.
#include "datafile/plot.h"

#include "datafile/table_rows.h"
#include "datafile/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/number_text.h"
#include "datafile/utf8.h"
#include "methods/grade_report.h"
#include "methods/letter_groups.h"

namespace taxweight::datafile {

namespace {

// Draws the weighed characters of a study as SVG text: a bar chart of D on top, then a panel of
// species means for the characters that have both comparisons and means. weights_svg drives it:
// chart and then panel append markup to one shared Canvas and update its width and height. The
// chart has to come first, because it sets the height below which the first panel starts, and each
// panel moves that height down for the next. The svg element is written last, around the finished
// body, once the final size is known. Names and notes are passed on unescaped and go through xml
// as they are written.
constexpr double kCharWidth = 7.0;       // a character of the 12-pixel labels, about
constexpr std::size_t kLabelChars = 40;  // longer names are cut at a word, with a tooltip
constexpr double kPanelRow = 18.0;

// ---- Text ------------------------------------------------------------------

// Text for XML: markup characters escaped; invalid UTF-8 and the control
// characters XML forbids become U+FFFD.
std::string xml(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = utf8_length(text, i);
    // A length of 0 counts as invalid input and advances by one byte, so the loop always ends.
    // Control bytes below 0x20 other than tab, line breaks included, are replaced too.
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
      out += "\xEF\xBF\xBD";
      i += std::max<std::size_t>(length, 1);
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A multi-byte character is copied whole; the cases above only match single ASCII
      // characters.
      default: out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::size_t characters(std::string_view text) { return character_count(text); }

// A label of at most kLabelChars characters: a longer one is cut after its
// last whole word that fits (or at the limit, within a character's bytes)
// and ends in an ellipsis; the full name goes in a tooltip.
struct Label {
  std::string shown;
  bool cut = false;
};

Label label(const std::string& name) {
  if (characters(name) <= kLabelChars) return {name, false};
  // Counts off 39 characters, leaving the fortieth place for the ellipsis. Bytes of the form
  // 10xxxxxx continue a UTF-8 character, so the inner loop steps over them and `end` never falls
  // inside one.
  std::size_t end = 0, count = 0;
  while (end < name.size() && count < kLabelChars - 1) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    ++count;
  }
  // The search starts at `end` itself, so a word that ends exactly at the limit is kept whole. A
  // blank in the first half is ignored, as cutting there would lose most of the name: with end =
  // 39, a blank at 30 cuts the name to 30 bytes, but one at 12 leaves the cut at 39.
  const std::size_t blank = name.rfind(' ', end);
  if (blank != std::string::npos && blank > end / 2) end = blank;
  return {name.substr(0, end) + "\xE2\x80\xA6", true};
}

// Content and tooltip are escaped here, so callers pass them raw; escaping them beforehand would
// show "&amp;" to the reader. The attributes are inserted as they stand and must already be valid
// markup.
std::string text_element(double x, double y, const std::string& content,
                         const std::string& attributes, const std::string& tooltip = {}) {
  char at[64];
  std::snprintf(at, sizeof at, "<text x=\"%.1f\" y=\"%.1f\"", x, y);
  std::string out = at;
  if (!attributes.empty()) out += " " + attributes;
  out += ">";
  if (!tooltip.empty()) out += "<title>" + xml(tooltip) + "</title>";
  return out + xml(content) + "</text>\n";
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// ---- The weights chart -------------------------------------------------------

constexpr const char* kBandColours[5] = {"#eef3f8", "#e1e9f1", "#eef3f8", "#e1e9f1", "#eef3f8"};
// Entry g names the band of D from g to g + 1, so "Moderate" covers 2 to 3.
constexpr const char* kBandNames[5] = {"Very aggregative", "Aggregative", "Moderate",
                                       "Discriminative", "Very discriminative"};

// The drawing so far. The width only grows, to the widest content met; the height is the lower
// edge of what has been drawn, where the next panel continues.
struct Canvas {
  std::string body;
  double width = 0;
  double height = 0;
};

// The x of the plot's left edge, leaving room for the names set to end 8 pixels before it. Names
// are measured as cut by label, so the result stays between 86 (10 characters or fewer) and 296
// (40 characters).
double label_width(const std::vector<std::string>& names) {
  std::size_t longest = 10;
  for (const std::string& name : names) longest = std::max(longest, characters(label(name).shown));
  return 16.0 + kCharWidth * static_cast<double>(longest);
}

void chart(Canvas& canvas, const std::vector<const CharacterWeight*>& rows,
           std::string_view title) {
  std::vector<std::string> names;
  for (const CharacterWeight* c : rows) names.push_back(c->name);
  const double x0 = label_width(names);
  const double top = 84.0;
  // Three rows, for example, give 84 + 3 * 24 = 156.
  const double bottom = top + ChartLayout::kRow * static_cast<double>(rows.size());
  std::string& out = canvas.body;
  out += text_element(8, 24, "Weights of the characters of " + std::string(title),
                      "font-size=\"16\" font-weight=\"bold\"");
  // The legend.
  out += "<rect x=\"8\" y=\"36\" width=\"14\" height=\"10\" fill=\"" +
         std::string(kDiscreteColour) + "\"/>\n";
  out += text_element(26, 45, "discrete", "font-size=\"12\"");
  out += "<rect x=\"96\" y=\"36\" width=\"14\" height=\"10\" fill=\"" +
         std::string(kContinuousColour) + "\"/>\n";
  out += text_element(114, 45, "continuous", "font-size=\"12\"");
  out += text_element(210, 45, "D, the degree of discrimination / aggregation, from 0 to 5",
                      "font-size=\"12\" fill=\"#444444\"");
  // The grade bands behind the bars, each named above its band.
  for (int g = 0; g < 5; ++g) {
    // SVG paints in document order, so the bands have to be written before the bars or they would
    // cover them.
    const double x = x0 + ChartLayout::kScale * g;
    out += "<rect class=\"band\" x=\"" + number(x) + "\" y=\"" + number(top) + "\" width=\"" +
           number(ChartLayout::kScale) + "\" height=\"" + number(bottom - top) + "\" fill=\"" +
           kBandColours[g] + "\"/>\n";
    out += text_element(x + ChartLayout::kScale / 2, top - 8, kBandNames[g],
                        "font-size=\"10\" text-anchor=\"middle\" fill=\"#444444\"",
                        std::string(methods::kGrades[g]));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CharacterWeight& c = *rows[i];
    const double y = top + ChartLayout::kRow * static_cast<double>(i);
    const Label name = label(c.name);
    out += text_element(x0 - 8, y + 16, name.shown, "font-size=\"12\" text-anchor=\"end\"",
                        name.cut ? c.name : std::string());
    // A character without a bar still keeps its row, with the reason written where the bar would
    // start.
    if (!c.weighed) {
      out += text_element(x0 + 6, y + 16, "not weighed: " + joined_notes(c),
                          "font-size=\"11\" font-style=\"italic\" fill=\"#666666\"");
      continue;
    }
    // Must come before the bar is computed: a NaN would pass through the clamp into the
    // coordinates, and an infinite D would look like an ordinary bar of length 0 or 5.
    if (!std::isfinite(c.d)) {
      out += text_element(x0 + 6, y + 16, "D not defined (" + fixed_text(c.d, 4) + ")",
                          "font-size=\"11\" font-style=\"italic\" fill=\"#666666\"");
      continue;
    }
    // Only the bar's length is clamped to the axis. A D of 2.5 gives 250 pixels and a D of 6 stops
    // at 500, while data-d, the tooltip and the label beside the bar are made from the unclamped
    // value.
    const double length = ChartLayout::kScale * static_cast<double>(std::clamp(c.d, 0.0f, 5.0f));
    const std::string colour(c.kind == CharacterKind::discrete ? kDiscreteColour
                                                               : kContinuousColour);
    out += "<rect class=\"bar\" data-d=\"" + fixed_text(c.d, 4) + "\" x=\"" + number(x0) +
           "\" y=\"" + number(y + (ChartLayout::kRow - ChartLayout::kBar) / 2) + "\" width=\"" +
           number(length) + "\" height=\"" + number(ChartLayout::kBar) + "\" fill=\"" + colour +
           "\"><title>" + xml(c.name) + ": D = " + fixed_text(c.d, 4) + "</title></rect>\n";
    out += text_element(x0 + length + 4, y + 16, fixed_text(c.d, 4), "font-size=\"11\"");
  }
  // The axis of D.
  out += "<line x1=\"" + number(x0) + "\" y1=\"" + number(bottom) + "\" x2=\"" +
         number(x0 + 5 * ChartLayout::kScale) + "\" y2=\"" + number(bottom) +
         "\" stroke=\"#444444\"/>\n";
  for (int d = 0; d <= 5; ++d) {
    const double x = x0 + ChartLayout::kScale * d;
    out += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(bottom + 5) + "\" stroke=\"#444444\"/>\n";
    out +=
        text_element(x, bottom + 18, std::to_string(d), "font-size=\"11\" text-anchor=\"middle\"");
  }
  std::size_t longest_note = 0;
  for (const CharacterWeight* c : rows) {
    // 13 is the length of the prefix "not weighed: " written before the notes.
    if (!c->weighed) longest_note = std::max(longest_note, characters(joined_notes(*c)) + 13);
  }
  // The 80 pixels past the axis hold the value written after a full-length bar. Notes start 6
  // pixels into the plot and are reckoned at 6 pixels a character, so a long reason widens the
  // picture.
  canvas.width = std::max({canvas.width, x0 + 5 * ChartLayout::kScale + 80,
                           x0 + 6 + 6.0 * static_cast<double>(longest_note) + 16, 620.0});
  canvas.height = bottom + 40;
}

// ---- The panels of the measured characters -----------------------------------

void panel(Canvas& canvas, const WeighedStudy& study, const CharacterWeight& c) {
  std::string& out = canvas.body;
  const double top = canvas.height + 30;
  const std::vector<std::string>& species = study.species;
  const double x0 = label_width(species);
  const double span = 5 * ChartLayout::kScale;
  // Half the interval's length; 0 when the LSD is not finite or not positive, and then only the
  // mean points are drawn.
  const double half = std::isfinite(c.lsd) && c.lsd > 0 ? c.lsd / 2.0 : 0.0;
  double lo = *std::min_element(c.means.begin(), c.means.end()) - half;
  double hi = *std::max_element(c.means.begin(), c.means.end()) + half;
  // Equal means without an interval would make the range zero and px divide by it. With all means
  // at 4 the range becomes 3 to 5, and 2.9 to 5.1 after the margin.
  if (!(hi > lo)) {
    lo -= 1;
    hi += 1;
  }
  const double margin = (hi - lo) * 0.05;
  lo -= margin;
  hi += margin;
  // Maps a value to its x. Means of 10 and 20 with an LSD of 4 give a range of 8 to 22, or 7.3 to
  // 22.7 with the margin, so a mean of 10 lies 2.7 / 15.4 * 500, about 87.7 pixels, right of x0.
  const auto px = [&](double v) { return x0 + (v - lo) / (hi - lo) * span; };
  const std::string heading = c.name +
                              ": species means, least significant difference of the "
                              "Tukey test " +
                              shortest_text(c.lsd);
  const std::string explanation =
      "Each interval is one LSD long, centred on a mean: two species differ when their intervals "
      "do "
      "not meet; species that share a letter do not differ.";
  out += text_element(8, top, heading, "font-size=\"13\" font-weight=\"bold\"");
  out += text_element(8, top + 16, explanation, "font-size=\"11\" fill=\"#444444\"");
  // Room for both lines, at about 8 and 6 pixels a character.
  canvas.width = std::max({canvas.width, 16 + 8.0 * static_cast<double>(characters(heading)),
                           16 + 6.0 * static_cast<double>(characters(explanation))});
  const std::vector<std::vector<std::string>>& groups = c.comparisons->letters;
  const double first = top + 30;
  for (std::size_t j = 0; j < species.size(); ++j) {
    const double y = first + kPanelRow * static_cast<double>(j);
    const Label name = label(species[j]);
    out += text_element(x0 - 8, y + 13, name.shown, "font-size=\"12\" text-anchor=\"end\"",
                        name.cut ? species[j] : std::string());
    const double mean = c.means[j];
    // The species keeps its row and its name but gets no point, interval or letters.
    if (!std::isfinite(mean)) continue;
    if (half > 0) {
      out += "<line class=\"lsd\" x1=\"" + number(px(mean - half)) + "\" y1=\"" + number(y + 9) +
             "\" x2=\"" + number(px(mean + half)) + "\" y2=\"" + number(y + 9) +
             "\" stroke=\"#888888\" stroke-width=\"3\"/>\n";
    }
    out += "<circle class=\"mean\" cx=\"" + number(px(mean)) + "\" cy=\"" + number(y + 9) +
           "\" r=\"4\" fill=\"" + std::string(kContinuousColour) + "\"><title>" + xml(species[j]) +
           ": mean " + shortest_text(c.means[j]) + "</title></circle>\n";
    // The letters are optional, but when present they are indexed by species, in the same order as
    // the means.
    if (!groups.empty()) {
      out += text_element(x0 + span + 12, y + 13, methods::letters_text(groups[j]),
                          "font-size=\"12\"");
    }
  }
  const double bottom = first + kPanelRow * static_cast<double>(species.size()) + 4;
  out += "<line x1=\"" + number(x0) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x0 + span) +
         "\" y2=\"" + number(bottom) + "\" stroke=\"#444444\"/>\n";
  // Ticks at round values: 1, 2 or 5 times a power of ten apart, about five.
  const double raw = (hi - lo) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
    const double x = px(v);
    out += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(bottom + 5) + "\" stroke=\"#444444\"/>\n";
    char tick[32];
    // Repeated adding can leave a tiny remainder where zero is meant, and ceil can give a negative
    // zero; both are printed as 0 instead of something like "1e-17" or "-0".
    std::snprintf(tick, sizeof tick, "%.6g", std::fabs(v) < step / 1000 ? 0.0 : v);
    out += text_element(x, bottom + 18, tick, "font-size=\"11\" text-anchor=\"middle\"");
  }
  canvas.width = std::max(canvas.width, x0 + span + 80);
  canvas.height = bottom + 30;
}

}  // namespace

std::string weights_svg(const WeighedStudy& study, const WriteOptions& options) {
  const std::vector<const CharacterWeight*> rows = rows_in_order(study, options.order);
  Canvas canvas;
  chart(canvas, rows, options.source);
  // Panels follow the study's own order, whereas the chart's rows follow options.order.
  for (const CharacterWeight& c : study.characters) {
    if (c.comparisons && !c.means.empty()) panel(canvas, study, c);
  }
  // Read only after all drawing is done, since both values may change with each panel. Rounding up
  // keeps a fractional last pixel inside the picture.
  const std::string width = number(std::ceil(canvas.width));
  const std::string height = number(std::ceil(canvas.height));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
         "\" font-family=\"sans-serif\">\n"
         "<rect x=\"0\" y=\"0\" width=\"" +
         width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n" + canvas.body + "</svg>\n";
}

}  // namespace taxweight::datafile
