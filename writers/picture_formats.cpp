// The picture in SVG, PDF or PNG: the two drawn formats from the SVG through
// librsvg and cairo, whose functions are looked up in librsvg-2.so.2 (and
// the libraries it brings with it) the first time one is asked for.
#include "writers/picture_formats.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <string>

#if TAXWEIGHT_PICTURES
#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#endif

namespace taxweight::datafile {

namespace {

bool ends_with_any_case(std::string_view path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  const std::string_view tail = path.substr(path.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
  }
  return true;
}

#if TAXWEIGHT_PICTURES

// The functions of librsvg, cairo and GLib that the drawing needs.
struct Renderer {
  decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
  decltype(&rsvg_handle_set_dpi) set_dpi = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) size_in_pixels = nullptr;
  decltype(&rsvg_handle_render_document) render_document = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&g_error_free) error_free = nullptr;
  decltype(&cairo_pdf_surface_create_for_stream) pdf_surface = nullptr;
  decltype(&cairo_image_surface_create) image_surface = nullptr;
  decltype(&cairo_surface_write_to_png_stream) write_png = nullptr;
  decltype(&cairo_surface_finish) surface_finish = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&cairo_paint) paint = nullptr;
  decltype(&cairo_status_to_string) status_to_string = nullptr;
  std::string failure;  // why it could not be loaded; empty when it was
};

constexpr const char* kLibrary = "librsvg-2.so.2";

template <typename Function>
bool look_up(void* library, const char* name, Function& function, std::string& failure) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    if (failure.empty()) failure = std::string(kLibrary) + " has no " + name;
    return false;
  }
  function = reinterpret_cast<Function>(symbol);
  return true;
}

// Loaded once, and kept for the life of the process (GLib is not made to be
// unloaded).
Renderer load_renderer() {
  Renderer r;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    r.failure = "cannot load " + std::string(kLibrary) + " to draw PDF and PNG pictures" +
                (why != nullptr ? std::string(": ") + why : std::string());
    return r;
  }
  std::string& f = r.failure;
  look_up(library, "rsvg_handle_new_from_data", r.new_from_data, f);
  look_up(library, "rsvg_handle_set_dpi", r.set_dpi, f);
  look_up(library, "rsvg_handle_get_intrinsic_size_in_pixels", r.size_in_pixels, f);
  look_up(library, "rsvg_handle_render_document", r.render_document, f);
  look_up(library, "g_object_unref", r.object_unref, f);
  look_up(library, "g_error_free", r.error_free, f);
  look_up(library, "cairo_pdf_surface_create_for_stream", r.pdf_surface, f);
  look_up(library, "cairo_image_surface_create", r.image_surface, f);
  look_up(library, "cairo_surface_write_to_png_stream", r.write_png, f);
  look_up(library, "cairo_surface_finish", r.surface_finish, f);
  look_up(library, "cairo_surface_status", r.surface_status, f);
  look_up(library, "cairo_surface_destroy", r.surface_destroy, f);
  look_up(library, "cairo_create", r.create, f);
  look_up(library, "cairo_destroy", r.destroy, f);
  look_up(library, "cairo_set_source_rgb", r.set_source_rgb, f);
  look_up(library, "cairo_paint", r.paint, f);
  look_up(library, "cairo_status_to_string", r.status_to_string, f);
  return r;
}

const Renderer& renderer() {
  static const Renderer loaded = load_renderer();
  if (!loaded.failure.empty()) throw PictureError(loaded.failure);
  return loaded;
}

// The bytes cairo makes, handed to the sink as they come. What the sink
// throws cannot pass through cairo: it is held, cairo told of a write
// error, and thrown again once cairo has returned.
struct StreamToSink {
  OutputSink& sink;
  std::exception_ptr thrown;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto& self = *static_cast<StreamToSink*>(closure);
    if (self.thrown) return CAIRO_STATUS_WRITE_ERROR;
    try {
      self.sink.write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
      self.thrown = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  void rethrow() const {
    if (thrown) std::rethrow_exception(thrown);
  }
};

// What librsvg holds and the surface drawn on, released on every way out.
struct Drawing {
  const Renderer& r;
  RsvgHandle* handle = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;

  ~Drawing() {
    if (cr != nullptr) r.destroy(cr);
    if (surface != nullptr) r.surface_destroy(surface);
    if (handle != nullptr) r.object_unref(handle);
  }
};

[[noreturn]] void fail_with(const Renderer& r, GError* error, const std::string& what) {
  std::string text = "cannot draw the picture: " + what;
  if (error != nullptr) {
    text += std::string(": ") + error->message;
    r.error_free(error);
  }
  throw PictureError(text);
}

void check_surface(const Renderer& r, cairo_surface_t* surface, const StreamToSink& stream) {
  stream.rethrow();
  const cairo_status_t status = r.surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PictureError(std::string("cannot draw the picture: ") + r.status_to_string(status));
  }
}

void draw(std::string_view svg, PictureFormat format, OutputSink& sink) {
  const Renderer& r = renderer();
  Drawing drawing{r};
  GError* error = nullptr;
  drawing.handle = r.new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (drawing.handle == nullptr) fail_with(r, error, "librsvg cannot read the SVG");
  r.set_dpi(drawing.handle, 96.0);
  double width = 0, height = 0;
  if (r.size_in_pixels(drawing.handle, &width, &height) == FALSE || !(width > 0) || !(height > 0)) {
    fail_with(r, nullptr, "the SVG has no size in pixels");
  }
  StreamToSink stream{sink, nullptr};
  RsvgRectangle viewport{0, 0, width, height};
  if (format == PictureFormat::pdf) {
    // A point is 1/72 inch and a pixel of the SVG 1/96.
    viewport.width = width * 72 / 96;
    viewport.height = height * 72 / 96;
    drawing.surface = r.pdf_surface(&StreamToSink::write, &stream, viewport.width, viewport.height);
  } else {
    drawing.surface = r.image_surface(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width)),
                                      static_cast<int>(std::ceil(height)));
  }
  check_surface(r, drawing.surface, stream);
  drawing.cr = r.create(drawing.surface);
  if (format == PictureFormat::png) {
    r.set_source_rgb(drawing.cr, 1, 1, 1);
    r.paint(drawing.cr);
  }
  if (r.render_document(drawing.handle, drawing.cr, &viewport, &error) == FALSE) {
    fail_with(r, error, "librsvg cannot draw the SVG");
  }
  r.destroy(drawing.cr);
  drawing.cr = nullptr;
  if (format == PictureFormat::pdf) {
    r.surface_finish(drawing.surface);
    check_surface(r, drawing.surface, stream);
    return;
  }
  const cairo_status_t status = r.write_png(drawing.surface, &StreamToSink::write, &stream);
  stream.rethrow();
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PictureError(std::string("cannot draw the picture: ") + r.status_to_string(status));
  }
}

#endif

}  // namespace

std::optional<PictureFormat> picture_format_of(std::string_view path) {
  if (ends_with_any_case(path, ".svg")) return PictureFormat::svg;
  if (ends_with_any_case(path, ".pdf")) return PictureFormat::pdf;
  if (ends_with_any_case(path, ".png")) return PictureFormat::png;
  return std::nullopt;
}

std::string_view picture_format_name(PictureFormat format) {
  switch (format) {
    case PictureFormat::pdf: return "PDF";
    case PictureFormat::png: return "PNG";
    case PictureFormat::svg: break;
  }
  return "SVG";
}

bool pictures_rendered() { return TAXWEIGHT_PICTURES != 0; }

void prepare_picture_format(PictureFormat format) {
  if (format == PictureFormat::svg) return;
#if TAXWEIGHT_PICTURES
  renderer();
#else
  throw PictureError(
      "this build of taxweight has no PDF or PNG pictures (it was built without "
      "librsvg): name the picture .svg");
#endif
}

void write_picture(std::string_view svg, PictureFormat format, OutputSink& sink) {
  if (format == PictureFormat::svg) {
    sink.write(svg);
    return;
  }
  prepare_picture_format(format);
#if TAXWEIGHT_PICTURES
  draw(svg, format, sink);
#endif
}

}  // namespace taxweight::datafile
