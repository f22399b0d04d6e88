// The SVG of the weights: what it draws for each kind of character, text
// made safe for XML, long names and large studies kept legible.
#include "writers/plot.h"
#include "tests/support/written.h"
#include "writers/writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "writers/svg_writer.h"

namespace taxweight::datafile {
namespace {

using test_support::written;

// Every test builds its weighed characters here, so D alone fixes the weights and the grade, and
// the three cannot disagree. Fields not set here, such as left_out, the means and the comparisons,
// keep their defaults, and a test fills in just those it is about.
CharacterWeight weighed(std::string name, CharacterKind kind, float d) {
  CharacterWeight c;
  c.name = std::move(name);
  c.kind = kind;
  c.weighed = true;
  c.d = d;
  c.weights = methods::compute_weights(d);
  // The grade is read from WD, so the weights must be computed first.
  c.grade = methods::grade_index(c.weights.wd);
  return c;
}

WriteOptions source_named(const std::string& source) {
  WriteOptions options;
  options.source = source;
  return options;
}

// The value of attribute `name` in the text of one element.
std::string attribute(const std::string& element, const std::string& name) {
  // The leading blank and the closing =" make the whole name match: asking for "d" does not stop
  // at data-d, nor "d-in-double" at data-d-in-double.
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  // A missing attribute gives an empty string, which an EXPECT_EQ reports as a plain mismatch but
  // std::stod answers with an exception.
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Four characters cover the four outcomes of a row: a discrete bar, a continuous bar, a D that is
// NaN and a character not weighed. The last two still get a row with a text in place of the bar,
// which is why two bars are expected from four characters.
TEST(WeightsSvg, ABarOfLengthDForEachWeighedCharacter) {
  WeighedStudy study;
  study.characters.push_back(weighed("colour", CharacterKind::discrete, 2.5f));
  study.characters.push_back(weighed("length", CharacterKind::continuous, 4.0f));
  CharacterWeight undefined =
      weighed("pair", CharacterKind::discrete, std::numeric_limits<float>::quiet_NaN());
  study.characters.push_back(undefined);
  CharacterWeight refused;
  refused.name = "size";
  // The note is the reason that the row prints after "not weighed: ".
  refused.notes = {"one state only: nothing to separate"};
  study.characters.push_back(refused);
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  // D times 100 pixels, in the colour of the kind; none for NaN or not weighed.
  EXPECT_EQ(count(svg, "<rect class=\"bar\""), 2u);
  EXPECT_NE(svg.find("data-d=\"2.5000\" x=\""), std::string::npos);
  std::vector<std::string> widths, colours;
  for (std::size_t at = svg.find("<rect class=\"bar\""); at != std::string::npos;
       at = svg.find("<rect class=\"bar\"", at + 1)) {
    // The piece stops before the '>' that ends the tag, so attribute() cannot pick up a value from
    // a later element.
    const std::string rect = svg.substr(at, svg.find('>', at) - at);
    widths.push_back(attribute(rect, "width"));
    colours.push_back(attribute(rect, "fill"));
    EXPECT_EQ(attribute(rect, "height"), "14.0") << rect;
  }
  // 2.5 x 100 is 250.0 and 4 x 100 is 400.0. Comparing the whole vectors also checks that the bars
  // keep the order of the characters.
  EXPECT_EQ(widths, (std::vector<std::string>{"250.0", "400.0"}));
  EXPECT_EQ(colours, (std::vector<std::string>{std::string(kDiscreteColour),
                                               std::string(kContinuousColour)}));
  EXPECT_NE(svg.find("D not defined (NaN)"), std::string::npos);
  EXPECT_NE(svg.find("not weighed: one state only: nothing to separate"), std::string::npos);
  // The five grade bands, each named.
  EXPECT_EQ(count(svg, "<rect class=\"band\""), 5u);
  EXPECT_NE(svg.find("<title>Moderate character</title>"), std::string::npos);
  // Nothing from elsewhere.
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  // Without an href there is no link, image or style sheet for a viewer to fetch.
  EXPECT_EQ(svg.find("href"), std::string::npos);
}

TEST(WeightsSvg, TextIsSafeForXml) {
  WeighedStudy study;
  // Byte 01 is a control character that XML 1.0 does not allow even as an entity, and FF never
  // occurs in UTF-8. Each is expected back as one U+FFFD, the bytes EF BF BD, so the pair gives
  // two of them.
  study.characters.push_back(weighed("<b>&\"x\"\x01\xFF", CharacterKind::discrete, 1.0f));
  const std::string svg = written(weights_svg, study, source_named("a&b.csv"));
  EXPECT_NE(svg.find("&lt;b&gt;&amp;&quot;x&quot;\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(svg.find("of a&amp;b.csv"), std::string::npos);
  // The name is written in more than one place, such as label and tooltip; this search over the
  // whole text catches a place that skips the escaping.
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
}

TEST(WeightsSvg, LongNamesAreCutAtAWordWithTheWholeNameInATooltip) {
  WeighedStudy study;
  // "colour of the hind wing of the worker" is 37 characters and " in" would make it 40, past the
  // 39 left beside the ellipsis, so the cut falls after "worker".
  const std::string name = "colour of the hind wing of the worker in the dry season of the year";
  study.characters.push_back(weighed(name, CharacterKind::discrete, 1.0f));
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  // At most 40 characters, the ellipsis included: the words that fit in 39.
  EXPECT_NE(
      svg.find("<title>" + name + "</title>colour of the hind wing of the worker\xE2\x80\xA6"),
      std::string::npos)
      << svg;
}

TEST(WeightsSvg, AThousandCharactersMakeATallerPicture) {
  WeighedStudy study;
  for (int i = 0; i < 1000; ++i) {
    // i % 6 runs D through 0 to 5, the whole range. The 167 characters with D = 0 count too: a bar
    // of no length is still written as an element, unlike that of a NaN.
    study.characters.push_back(weighed("character " + std::to_string(i), CharacterKind::discrete,
                                       static_cast<float>(i % 6)));
  }
  const std::string svg = written(weights_svg, study, source_named("many.nex"));
  EXPECT_EQ(count(svg, "<rect class=\"bar\""), 1000u);
  const std::string root = svg.substr(svg.find("<svg "), svg.find('>', svg.find("<svg ")));
  // The rows alone need this height; title, axis and legend come on top, hence at least and not
  // equal.
  EXPECT_GE(std::stod(attribute(root, "height")), 1000 * ChartLayout::kRow);
}

TEST(WeightsSvg, TheTitleIsTheFileNameOrTheOneGiven) {
  struct Case {
    std::string source, title, heading;
  };
  const Case cases[] = {
      {"data/2024/bees.csv", "", "Weights of the characters of bees.csv"},
      {"bees.csv", "", "Weights of the characters of bees.csv"},
      {"data/bees.csv", "Figure 2. Stingless bees", "Figure 2. Stingless bees"},
  };
  WeighedStudy study;
  study.characters.push_back(weighed("colour", CharacterKind::discrete, 2.5f));
  for (const Case& c : cases) {
    WriteOptions options = source_named(c.source);
    options.title = c.title;
    const std::string svg = written(weights_svg, study, options);
    EXPECT_NE(svg.find("font-weight=\"bold\">" + c.heading + "</text>"), std::string::npos) << svg;
    // The directories of the source must not show anywhere in the picture, also when a given title
    // replaces the heading made from the file name.
    EXPECT_EQ(svg.find("data/"), std::string::npos) << svg;
  }
}

TEST(WeightsSvg, TheLegendListsOnlyTheKindsOfTheBarsDrawn) {
  CharacterWeight refused;  // continuous, not weighed: no bar
  refused.name = "length";
  refused.kind = CharacterKind::continuous;
  struct Case {
    std::vector<CharacterWeight> characters;
    std::vector<std::string> legend;  // the colours, in order
  };
  // The second case has a continuous character without a bar, which must not bring its kind into
  // the legend. The last puts the continuous character first and still expects discrete first: the
  // legend has a fixed order of its own.
  const Case cases[] = {
      {{weighed("colour", CharacterKind::discrete, 2.5f)}, {std::string(kDiscreteColour)}},
      {{weighed("colour", CharacterKind::discrete, 2.5f), refused}, {std::string(kDiscreteColour)}},
      {{weighed("length", CharacterKind::continuous, 1.0f)}, {std::string(kContinuousColour)}},
      {{weighed("length", CharacterKind::continuous, 1.0f),
        weighed("colour", CharacterKind::discrete, 2.5f)},
       {std::string(kDiscreteColour), std::string(kContinuousColour)}},
  };
  for (const Case& c : cases) {
    WeighedStudy study;
    study.characters = c.characters;
    const std::string svg = written(weights_svg, study, source_named("bees.csv"));
    std::vector<std::string> legend;
    for (std::size_t at = svg.find("<rect class=\"legend\""); at != std::string::npos;
         at = svg.find("<rect class=\"legend\"", at + 1)) {
      legend.push_back(attribute(svg.substr(at, svg.find('>', at) - at), "fill"));
    }
    EXPECT_EQ(legend, c.legend) << svg;
    const bool continuous_named = svg.find(">continuous</text>") != std::string::npos;
    // Since continuous comes last whenever it is listed, back() tells whether it is there. Each
    // case needs a non-empty legend, as back() of an empty vector is undefined.
    EXPECT_EQ(continuous_named, c.legend.back() == kContinuousColour) << svg;
  }
}

TEST(WeightsSvg, ABarSaysHowManySpeciesItsCharacterLeavesOut) {
  WeighedStudy study;
  study.characters.push_back(weighed("teeth", CharacterKind::discrete, 0.1683672f));
  // Set on the last character pushed, so this line must stay ahead of the push of "colour", which
  // leaves out none and must add no such text.
  study.characters.back().left_out = 2;
  study.characters.push_back(weighed("colour", CharacterKind::discrete, 2.5f));
  const std::string svg = written(weights_svg, study, source_named("bees.nex"));
  EXPECT_EQ(count(svg, "species left out"), 2u) << svg;  // teeth: its tooltip and its text
  EXPECT_NE(svg.find("<title>teeth: D = 0.1684; 2 species left out</title>"), std::string::npos);
  EXPECT_NE(svg.find(">(2 species left out)</text>"), std::string::npos) << svg;
}

// A measured character of the species A to E, four specimens each unless
// said otherwise, with its comparisons.
WeighedStudy measured(std::vector<float> means, float lsd, Comparisons compared) {
  WeighedStudy study;
  study.species = {"A", "B", "C", "D", "E"};
  CharacterWeight c = weighed("forewing length", CharacterKind::continuous, 2.5f);
  c.specimens = 4;
  c.means = std::move(means);
  // The size is taken from c.means, because the parameter has been moved from by now. Equal counts
  // go with a specimens of 4; a test of unequal counts must replace both, and the single LSD as
  // well.
  c.counts.assign(c.means.size(), 4);
  c.lsd = lsd;
  c.comparisons = std::move(compared);
  study.characters.push_back(c);
  return study;
}

// The elements `<tag class="name" ...>` of an SVG, in order.
std::vector<std::string> elements(const std::string& svg, const std::string& start) {
  std::vector<std::string> found;
  // As in the loops above, each piece runs from `start` up to its '>', which is left out, ready
  // for attribute().
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1))
    found.push_back(svg.substr(at, svg.find('>', at) - at));
  return found;
}

TEST(WeightsSvg, ABarThatSinglePrecisionDecidesIsMarkedAsInTheTextTable) {
  // A residual mean square of 0 in single precision alone: every pair
  // differs, D = 5; in double precision one pair of three is alike, D = 10/3.
  // A second character whose D of double precision rounds to the same four
  // decimals as its own: the legend gives both in full.
  WeighedStudy study;
  study.characters.push_back(weighed("wing", CharacterKind::continuous, 5.0f));
  study.characters.back().d_in_double = 3.3333333f;
  study.characters.push_back(weighed("tail", CharacterKind::continuous, 3.3333333f));
  // 3.3333333f and 3.3333335f are neighbouring floats, so this is the smallest difference that can
  // be marked at this D.
  study.characters.back().d_in_double = 3.3333335f;
  study.characters.push_back(weighed("colour", CharacterKind::discrete, 2.5f));
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  const std::vector<std::string> bars = elements(svg, "<rect class=\"bar\"");
  // An assertion, since the lines below index the bars and would read past the end of a shorter
  // vector.
  ASSERT_EQ(bars.size(), 3u) << svg;
  EXPECT_EQ(attribute(bars[0], "data-d-in-double"), "3.3333");
  EXPECT_EQ(attribute(bars[0], "width"), "500.0");  // the method's D
  // Four decimals give 3.3333 for both values of "tail", so the attribute alone does not show the
  // difference; the mark and the legend line do.
  EXPECT_EQ(attribute(bars[1], "data-d-in-double"), "3.3333");
  EXPECT_EQ(bars[2].find("data-d-in-double"), std::string::npos) << bars[2];
  EXPECT_NE(svg.find("<title>wing: D = 5.0000; in double precision D = 3.3333</title>"),
            std::string::npos)
      << svg;
  // The mark after the D, and a line below the axis for each marked bar.
  EXPECT_NE(svg.find(">5.0000*</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">3.3333*</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2.5000</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">* single precision decides for wing: in double precision D = 3.3333</text>"),
            std::string::npos)
      << svg;
  // "wing" differs within four decimals, 5.0000 against 3.3333, and needs no more. "tail" would
  // read 3.3333 twice, so its line gives both values with eight significant digits.
  EXPECT_NE(svg.find(">* single precision decides for tail: in double precision D = 3.3333335 "
                     "(3.3333333 in single)</text>"),
            std::string::npos)
      << svg;
  EXPECT_EQ(count(svg, "single precision decides"), 2u);
  // Nothing of it where no D is marked.
  study.characters.resize(1);
  // NaN in d_in_double means that double precision changes nothing. The bar of "wing" stays while
  // mark, tooltip part and legend line must all go.
  study.characters[0].d_in_double = std::numeric_limits<float>::quiet_NaN();
  const std::string plain = written(weights_svg, study, source_named("bees.csv"));
  EXPECT_EQ(plain.find("double"), std::string::npos) << plain;
  EXPECT_EQ(plain.find('*'), std::string::npos) << plain;
}

TEST(WeightsSvg, EqualCountsTwoSpeciesDifferExactlyWhenTheirIntervalsDoNotMeet) {
  // LSD 1: A-B 0.5 and D-E 0.8 alike, B-C 1.5, C-D 2 and the rest differ.
  const std::vector<float> means = {10.0f, 10.5f, 12.0f, 14.0f, 14.8f};
  const std::vector<std::pair<std::size_t, std::size_t>> differ = {{0, 2}, {0, 3}, {0, 4}, {1, 2},
                                                                   {1, 3}, {1, 4}, {2, 3}, {2, 4}};
  // The comparisons hold the species from the largest mean down (E, D, C, B, A), then the letters
  // by species, A first: D and E share "a", C has "b" alone, A and B share "c". The differing
  // pairs are worked out from the same means and LSD, so a change to either must be carried into
  // the order and the letters by hand.
  const WeighedStudy study = measured(means, 1.0f,
                                      {{4, 3, 2, 1, 0},
                                       {{"c"}, {"c"}, {"b"}, {"a"}, {"a"}},
                                       "",
                                       DifferingPairs(means, methods::PairLsd(1.0f))});
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  const std::vector<std::string> lines = elements(svg, "<line class=\"lsd\"");
  ASSERT_EQ(lines.size(), 5u) << svg;
  // Each interval reaches half an LSD to both sides of its mean, so two meet when the means are at
  // most one LSD apart: A ends at 10.5 and B begins at 10, while B ends at 11 and C begins at
  // 11.5. Comparing x2 of j with x1 of k is enough because the lines come in species order and the
  // means rise from A to E.
  for (std::size_t j = 0; j < 5; ++j) {
    for (std::size_t k = j + 1; k < 5; ++k) {
      const bool meet =
          std::stod(attribute(lines[j], "x2")) >= std::stod(attribute(lines[k], "x1"));
      const bool differs = std::find(differ.begin(), differ.end(), std::pair{j, k}) != differ.end();
      EXPECT_EQ(meet, !differs) << j << " " << k;
    }
  }
  EXPECT_NE(svg.find("Each interval is one LSD long"), std::string::npos);
  // With equal counts the rows do not repeat n for each species.
  EXPECT_EQ(svg.find("n = 4"), std::string::npos);
}

TEST(WeightsSvg, PanelNumbersHaveSixSignificantDigits) {
  const WeighedStudy study =
      measured({5.0059996f, 1.4619999f, 5.2f, 3.0f, 4.0f}, 0.29026255f,
               {{2, 0, 4, 3, 1}, {{"a"}, {"d"}, {"a"}, {"c"}, {"b"}}, "", {}});
  // 5.0059996 rounds to 5.00600 and 1.4619999 to 1.46200, written without the trailing zeros;
  // 0.29026255 becomes 0.290263.
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  EXPECT_NE(svg.find("least significant difference of the Tukey test 0.290263</text>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<title>A: mean 5.006</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<title>B: mean 1.462</title>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("0.29026255"), std::string::npos) << svg;
}

TEST(WeightsSvg, UnequalCountsDrawNoIntervalAndSaySo) {
  WeighedStudy study =
      measured({std::numeric_limits<float>::quiet_NaN(), 3.25f, 10.125f, 4.0f, 5.0f},
               std::numeric_limits<float>::quiet_NaN(),
               {{2, 4, 3, 1, 0}, {}, "too many letters to show", {}});
  CharacterWeight& c = study.characters[0];
  // -1 stands for counts that differ. No single LSD exists then, so lsd is NaN and the smallest
  // and largest over the pairs take its place in the text. Species A, with no specimens, has a NaN
  // mean to match.
  c.specimens = -1;
  c.counts = {0, 5, 2, 3, 4};
  c.lsd_smallest = 0.31415927f;
  c.lsd_largest = 1.2345678f;
  const std::string svg = written(weights_svg, study, source_named("bees.csv"));
  EXPECT_EQ(count(svg, "class=\"lsd\""), 0u) << svg;
  EXPECT_EQ(count(svg, "<circle class=\"mean\""), 4u);  // A has no mean
  EXPECT_NE(svg.find("least significant difference of the Tukey test from 0.314159 to 1.23457"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("(the Tukey\xE2\x80\x93Kramer form): no interval is drawn."),
            std::string::npos);
  // The enclosing > and < tie each n to a whole text element, apart from the tooltips; A is listed
  // too, with n = 0.
  for (const char* n : {">n = 0<", ">n = 5<", ">n = 2<", ">n = 3<", ">n = 4<"})
    EXPECT_NE(svg.find(n), std::string::npos) << n;
  EXPECT_NE(svg.find("<title>B: mean 3.25, n = 5</title>"), std::string::npos);
  EXPECT_NE(svg.find(">left out</text>"), std::string::npos);
  EXPECT_NE(svg.find(">letters left out: too many letters to show</text>"), std::string::npos);
}

TEST(SvgWriter, EscapesValuesAndTextAndClosesWhatIsOpen) {
  SvgWriter svg;
  svg.start("g", {{"class", "a\"b<c"}});
  // Numbers are written with one decimal, and 12.25, which binary holds exactly, is a tie that
  // goes to the even digit: 12.2. The title becomes the first child of the element, ahead of its
  // text.
  svg.element("text", {{"x", 12.25}, {"y", 3.0}}, "x < y & z", "the \"name\"");
  svg.element("circle", {{"r", 4.0}});
  StringSink document;
  // The group is never ended here: document() closes what is still open. The attributes of the
  // root are given last, so a picture's size can depend on what has been drawn.
  svg.document({{"width", 10.0}}, document);
  EXPECT_EQ(document.text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg width=\"10.0\">\n"
            "<g class=\"a&quot;b&lt;c\">\n"
            "<text x=\"12.2\" y=\"3.0\"><title>the &quot;name&quot;</title>x &lt; y &amp; "
            "z</text>\n"
            "<circle r=\"4.0\"/>\n"
            "</g>\n"
            "</svg>\n");
}

}  // namespace
}  // namespace taxweight::datafile
