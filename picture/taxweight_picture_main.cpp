// taxweight-picture FORMAT: the picture of the weights, an SVG on standard
// input, drawn by librsvg and cairo as PDF or PNG on standard output. It is
// run by taxweight weigh --plot for a .pdf or .png picture, so that
// taxweight itself links none of these libraries and stays static.
//
// Exit status 0 when the whole picture is written; 2, with one line on
// standard error, when it is not.
// Tested in tests/plot/check_formats.sh.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr const char* kName = "taxweight-picture";

struct Failure {
  std::string text;
};

// The whole of standard input.
std::string read_standard_input() {
  std::string text;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(0, block, sizeof block);
    if (got > 0) {
      text.append(block, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return text;
    } else if (errno != EINTR) {
      throw Failure{std::string("cannot read the SVG: ") + std::strerror(errno)};
    }
  }
}

// The bytes cairo makes, written to standard output as they come; the first
// error is kept to be told.
struct StandardOutput {
  int error = 0;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto& self = *static_cast<StandardOutput*>(closure);
    while (length > 0 && self.error == 0) {
      const ssize_t put = ::write(1, data, length);
      if (put > 0) {
        data += put;
        length -= static_cast<unsigned int>(put);
      } else if (put < 0 && errno != EINTR) {
        self.error = errno;
      }
    }
    return self.error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }
};

// What librsvg holds and the surface drawn on, released on every way out.
struct Drawing {
  RsvgHandle* handle = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;

  Drawing() = default;
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  ~Drawing() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    if (handle != nullptr) g_object_unref(handle);
  }
};

[[noreturn]] void fail_with(GError* error, const std::string& what) {
  std::string text = what;
  if (error != nullptr) {
    text += std::string(": ") + error->message;
    g_error_free(error);
  }
  throw Failure{text};
}

void check(cairo_status_t status, const StandardOutput& out) {
  if (out.error != 0)
    throw Failure{std::string("cannot write the picture: ") + std::strerror(out.error)};
  if (status != CAIRO_STATUS_SUCCESS)
    throw Failure{std::string("cairo: ") + cairo_status_to_string(status)};
}

// PDF at 96 pixels of the SVG to the inch, its text and lines kept as
// vectors; PNG at one pixel for each pixel of the SVG, on white.
void draw(const std::string& svg, bool pdf) {
  Drawing drawing;
  GError* error = nullptr;
  drawing.handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (drawing.handle == nullptr) fail_with(error, "librsvg cannot read the SVG");
  rsvg_handle_set_dpi(drawing.handle, 96.0);
  double width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(drawing.handle, &width, &height) == FALSE ||
      !(width > 0) || !(height > 0)) {
    fail_with(nullptr, "the SVG has no size in pixels");
  }
  StandardOutput out;
  RsvgRectangle viewport{0, 0, width, height};
  if (pdf) {
    // A point is 1/72 inch and a pixel of the SVG 1/96.
    viewport.width = width * 72 / 96;
    viewport.height = height * 72 / 96;
    drawing.surface = cairo_pdf_surface_create_for_stream(&StandardOutput::write, &out,
                                                          viewport.width, viewport.height);
  } else {
    drawing.surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width)),
                                   static_cast<int>(std::ceil(height)));
  }
  check(cairo_surface_status(drawing.surface), out);
  drawing.cr = cairo_create(drawing.surface);
  if (!pdf) {
    cairo_set_source_rgb(drawing.cr, 1, 1, 1);
    cairo_paint(drawing.cr);
  }
  if (rsvg_handle_render_document(drawing.handle, drawing.cr, &viewport, &error) == FALSE) {
    fail_with(error, "librsvg cannot draw the SVG");
  }
  cairo_destroy(drawing.cr);
  drawing.cr = nullptr;
  if (pdf) {
    cairo_surface_finish(drawing.surface);
    check(cairo_surface_status(drawing.surface), out);
  } else {
    check(cairo_surface_write_to_png_stream(drawing.surface, &StandardOutput::write, &out), out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view format = argc == 2 ? argv[1] : "";
  if (format != "pdf" && format != "png") {
    std::fprintf(stderr, "%s: usage: %s pdf|png < picture.svg > picture.pdf|png\n", kName, kName);
    return 2;
  }
  try {
    draw(read_standard_input(), format == "pdf");
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", kName, failure.text.c_str());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", kName);
    return 2;
  }
  return 0;
}
