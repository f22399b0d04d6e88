// SVG text, written element by element.
// Tested in tests/writers/plot_test.cpp, tests/plot/.
#include "writers/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/utf8.h"

namespace taxweight::datafile {

// Builds SVG text in memory and passes it to a sink at the end. Elements are appended to one body
// string, while a stack holds the names of those still open, so that each end tag matches the
// latest start. Attribute values, texts and tooltips are escaped as they are appended; tag and
// attribute names go in as given.
Attribute::Attribute(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
Attribute::Attribute(std::string_view n, std::string_view v) : name(n), value(v) {}
Attribute::Attribute(std::string_view n, const char* v) : name(n), value(v) {}
Attribute::Attribute(std::string_view n, double v) : name(n) {
  // to_chars writes a point in every locale, as SVG needs.
  char text[48];
  // One decimal is kept even for whole numbers: 5 gives "5.0", 12.34 gives "12.3".
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
  value.assign(text, result.ptr);
}

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = text::utf8_length(text, i);
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
      out += "\xEF\xBF\xBD";
      // A length of 0 marks an invalid byte; stepping at least 1 keeps the loop moving.
      i += std::max<std::size_t>(length, 1);
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

void SvgWriter::open_tag(std::string& out, std::string_view name, const Attributes& attributes) {
  out += '<';
  out += name;
  for (const Attribute& a : attributes) {
    out += ' ';
    out += a.name;
    out += "=\"" + xml_text(a.value) + '"';
  }
}

void SvgWriter::start(std::string_view name, const Attributes& attributes) {
  open_tag(body_, name, attributes);
  body_ += ">\n";
  open_.emplace_back(name);
}

// Needs an element still open, since back() and pop_back() on an empty stack are undefined.
void SvgWriter::end() {
  body_ += "</" + open_.back() + ">\n";
  open_.pop_back();
}

void SvgWriter::element(std::string_view name, const Attributes& attributes, std::string_view text,
                        std::string_view tooltip) {
  open_tag(body_, name, attributes);
  if (text.empty() && tooltip.empty()) {
    body_ += "/>\n";
    return;
  }
  body_ += '>';
  if (!tooltip.empty()) body_ += "<title>" + xml_text(tooltip) + "</title>";
  body_ += xml_text(text);
  body_ += "</";
  body_ += name;
  body_ += ">\n";
}

// Open elements are closed innermost first, before the root's end tag is added. Clearing the body
// last lets the writer start another document.
void SvgWriter::document(const Attributes& root, OutputSink& out) {
  while (!open_.empty()) end();
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  open_tag(head, "svg", root);
  head += ">\n";
  out.write(head);
  body_ += "</svg>\n";
  out.write(body_);
  body_.clear();
}

}  // namespace taxweight::datafile
