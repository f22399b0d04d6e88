// The formats of the picture of the weights: the SVG as weights_svg writes
// it, and PDF and PNG drawn from that same SVG by librsvg, for the figures
// of a paper. librsvg is linked by a program of its own, taxweight-picture,
// that is run when a PDF or PNG is asked for: taxweight never maps it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

#include "writers/output_sink.h"

namespace taxweight::datafile {

enum class PictureFormat { svg, pdf, png };

// The format that a picture file's name asks for by its extension, in any
// case: .svg, .pdf or .png; nullopt for any other name.
std::optional<PictureFormat> picture_format_of(std::string_view path);

// "SVG", "PDF" or "PNG".
std::string_view picture_format_name(PictureFormat format);

// Whether this build draws PDF and PNG pictures (librsvg was found when it
// was configured, and taxweight-picture built); SVG is always drawn.
bool pictures_rendered();

// A PDF or PNG that cannot be drawn: librsvg missing from this build,
// taxweight-picture missing from this installation, or that program failing.
// The text says why, in one line.
struct PictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes sure that `format` can be drawn, before any work is done for it:
// for PDF and PNG, finds taxweight-picture, once: in the folder of the
// running taxweight, then where it is installed from there
// (TAXWEIGHT_PICTURE_FROM_BIN), then on PATH. Throws PictureError.
void prepare_picture_format(PictureFormat format);

// The picture `svg` (a whole document of weights_svg) to `sink` in `format`:
// SVG as it is; PDF at 96 pixels of the SVG to the inch, its text and lines
// kept as vectors; PNG at one pixel for each pixel of the SVG, on white.
// The PDF and PNG are made by taxweight-picture, the SVG on its standard
// input and its standard output streamed to `sink`. Throws PictureError
// when the program cannot be run, ends with a status other than 0 or by a
// signal, or writes nothing, and what the sink throws.
void write_picture(std::string_view svg, PictureFormat format, OutputSink& sink);

}  // namespace taxweight::datafile
