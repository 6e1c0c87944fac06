// Ruby extension of the stand-in host: what Ruby cannot do by itself. It owns
// the viewport's GL context, draws what the host's Ruby code hands it, reads
// pixels back, writes picture files and iterates the GLib main context (where
// a wx timer of a loaded extension lives).
#include <ruby.h>
#include <ruby/encoding.h>

#include <glib.h>
#include <GL/gl.h>

#include <stdexcept>
#include <string>

#include "GlViewport.h"
#include "ModalWatch.h"
#include "PictureFile.h"

namespace {

// The one viewport of the process. The static GlViewport calls do not use it and act on whatever
// GL context is current.
GlViewport g_viewport;

// Runs body; a C++ exception becomes a Ruby RuntimeError raised only after
// every C++ local of the body is gone.
template <typename F>
VALUE guarded(F body) {
  // The message is copied out of the catch block because rb_raise jumps without running C++
  // destructors. Raising only after the try block ends means nothing is left to unwind.
  std::string error;
  VALUE result = Qnil;
  try {
    result = body();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) rb_raise(rb_eRuntimeError, "%s", error.c_str());
  return result;
}

// NUM2INT raises a Ruby error for non-numbers or values outside int.
int toInt(VALUE v) { return NUM2INT(v); }

void toVec3(VALUE array, double out[3]) {
  Check_Type(array, T_ARRAY);
  if (RARRAY_LEN(array) != 3) rb_raise(rb_eArgError, "expected 3 coordinates");
  for (int i = 0; i < 3; ++i) out[i] = NUM2DBL(rb_ary_entry(array, i));
}

// Packed doubles handed over as a binary String.
const double* doubles(VALUE str, size_t& count) {
  // The count is whole doubles only, so a 20-byte string gives 2 and the trailing bytes are
  // ignored. The pointer is valid only while the string lives unchanged.
  StringValue(str);
  count = static_cast<size_t>(RSTRING_LEN(str)) / sizeof(double);
  return reinterpret_cast<const double*>(RSTRING_PTR(str));
}

VALUE m_open(VALUE, VALUE w, VALUE h) {
  // Arguments are converted before guarded, so a Ruby conversion error raises while no C++ try
  // frame is active.
  int iw = toInt(w), ih = toInt(h);
  return guarded([&] { g_viewport.open(iw, ih); return Qtrue; });
}

VALUE m_is_open(VALUE) { return g_viewport.isOpen() ? Qtrue : Qfalse; }

VALUE m_resize(VALUE, VALUE w, VALUE h) {
  int iw = toInt(w), ih = toInt(h);
  return guarded([&] { g_viewport.resize(iw, ih); return Qtrue; });
}

VALUE m_make_current(VALUE) {
  return guarded([&] { g_viewport.makeCurrent(); return Qtrue; });
}

VALUE m_info(VALUE) {
  std::string text;
  // The context is made current first. The Ruby string is built only after guarded returns.
  guarded([&] { g_viewport.makeCurrent(); text = g_viewport.info(); return Qnil; });
  return rb_utf8_str_new_cstr(text.c_str());
}

VALUE m_begin_frame(VALUE, VALUE w, VALUE h, VALUE colour) {
  double c[3];
  toVec3(colour, c);
  float bg[3] = {float(c[0]), float(c[1]), float(c[2])};
  GlViewport::beginFrame(toInt(w), toInt(h), bg);
  return Qnil;
}

VALUE m_camera(int argc, VALUE* argv, VALUE) {
  // The order is eye, target, up, perspective (any truthy value), fov, orthoHeight, aspect, zNear,
  // zFar.
  if (argc != 9) rb_raise(rb_eArgError, "camera takes 9 arguments");
  GlCamera c{};
  toVec3(argv[0], c.eye);
  toVec3(argv[1], c.target);
  toVec3(argv[2], c.up);
  c.perspective = RTEST(argv[3]);
  c.fov = NUM2DBL(argv[4]);
  c.orthoHeight = NUM2DBL(argv[5]);
  c.aspect = NUM2DBL(argv[6]);
  c.zNear = NUM2DBL(argv[7]);
  c.zFar = NUM2DBL(argv[8]);
  GlViewport::setCamera(c);
  return Qnil;
}

VALUE m_polygons(VALUE, VALUE packed) {
  size_t n = 0;
  const double* d = doubles(packed, n);
  // n counts doubles, not polygons; drawPolygons splits the records itself.
  GlViewport::drawPolygons(d, n);
  return Qnil;
}

VALUE m_polygons_once(VALUE, VALUE packed) {
  size_t n = 0;
  const double* d = doubles(packed, n);
  GlViewport::drawPolygonsOnce(d, n);
  return Qnil;
}

VALUE m_lines(VALUE, VALUE packed, VALUE width) {
  size_t n = 0;
  const double* d = doubles(packed, n);
  GlViewport::drawLines(d, n, static_cast<float>(NUM2DBL(width)));
  return Qnil;
}

VALUE m_depth(VALUE, VALUE test, VALUE write) {
  GlViewport::setDepth(RTEST(test), RTEST(write));
  return Qnil;
}

VALUE m_blend(VALUE, VALUE on) {
  GlViewport::setBlend(RTEST(on));
  return Qnil;
}

VALUE m_polygon_offset(VALUE, VALUE factor, VALUE units) {
  GlViewport::setPolygonOffset(static_cast<float>(NUM2DBL(factor)), static_cast<float>(NUM2DBL(units)));
  return Qnil;
}

VALUE m_read(VALUE, VALUE x, VALUE y, VALUE w, VALUE h, VALUE kind) {
  int ix = toInt(x), iy = toInt(y), iw = toInt(w), ih = toInt(h), k = toInt(kind);
  if (k < 0 || k > 2) rb_raise(rb_eArgError, "kind must be 0 (rgb), 1 (rgba) or 2 (depth)");
  if (iw < 1 || ih < 1 || iw > 32768 || ih > 32768) rb_raise(rb_eArgError, "read size out of range");
  // Read straight into the Ruby string: nothing of C++ to unwind if Ruby
  // cannot allocate it.
  const long bytes = long(iw) * long(ih) * (k == 0 ? 3 : 4);
  // With a null pointer, the string gets bytes of uninitialised space that readInto fills.
  VALUE out = rb_str_new(nullptr, bytes);
  char* dest = RSTRING_PTR(out);
  guarded([&] { GlViewport::readInto(ix, iy, iw, ih, k, dest); return Qnil; });
  // Keeps out reachable while dest, a raw pointer into it, is in use.
  RB_GC_GUARD(out);
  return out;
}

VALUE m_gl_viewport(VALUE) {
  GLint v[4] = {0, 0, 0, 0};
  // Reports the viewport of whatever context is current, without making the host's context current
  // first.
  glGetIntegerv(GL_VIEWPORT, v);
  return rb_ary_new_from_args(4, INT2NUM(v[0]), INT2NUM(v[1]), INT2NUM(v[2]), INT2NUM(v[3]));
}

VALUE m_host_program(VALUE, VALUE on) {
  bool b = RTEST(on);
  return guarded([&] { g_viewport.useHostProgram(b); return Qnil; });
}

// The oldest pending GL error (0 when none); clears it.
VALUE m_gl_error(VALUE) { return INT2NUM(static_cast<int>(glGetError())); }

VALUE m_offscreen_begin(VALUE, VALUE w, VALUE h) {
  int iw = toInt(w), ih = toInt(h);
  return guarded([&] { g_viewport.beginOffscreen(iw, ih); return Qtrue; });
}

VALUE m_offscreen_end(VALUE) {
  g_viewport.endOffscreen();
  return Qnil;
}

VALUE m_write_picture(VALUE, VALUE path, VALUE w, VALUE h, VALUE channels, VALUE pixels) {
  StringValueCStr(path);
  int iw = toInt(w), ih = toInt(h), ic = toInt(channels);
  StringValue(pixels);
  // Pixel data may be longer than width * height * channels; only the leading bytes are written.
  if (iw < 1 || ih < 1 || (ic != 3 && ic != 4) ||
      static_cast<size_t>(RSTRING_LEN(pixels)) < size_t(iw) * size_t(ih) * size_t(ic))
    rb_raise(rb_eArgError, "pixel data does not match %dx%dx%d", iw, ih, ic);
  const char* file = RSTRING_PTR(path);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(RSTRING_PTR(pixels));
  VALUE result = guarded([&] { writePictureFile(file, iw, ih, ic, data); return Qtrue; });
  // Keeps both strings reachable while file and data point into them.
  RB_GC_GUARD(path);
  RB_GC_GUARD(pixels);
  return result;
}

// Iterates the default GLib main context until nothing is pending, at most
// `limit` times; returns how many sources were dispatched.
VALUE m_pump_glib(VALUE, VALUE limit) {
  int max = toInt(limit);
  int n = 0;
  while (n < max && g_main_context_iteration(nullptr, FALSE)) ++n;
  return INT2NUM(n);
}

}  // namespace

namespace {
VALUE m_watch_modal_dialogs(VALUE, VALUE dismiss) {
  // Repeated calls start nothing new; they can only turn dismissal on.
  modalWatchStart(RTEST(dismiss));
  return Qtrue;
}
}  // namespace

// Ruby finds this entry point by the library's name. Arity -1 for camera selects the argc/argv
// form that m_camera checks itself.
extern "C" __attribute__((visibility("default"))) void Init_standin_native() {
  VALUE m = rb_define_module("StandinNative");
  rb_define_module_function(m, "watch_modal_dialogs", RUBY_METHOD_FUNC(m_watch_modal_dialogs), 1);
  rb_define_module_function(m, "open", RUBY_METHOD_FUNC(m_open), 2);
  rb_define_module_function(m, "open?", RUBY_METHOD_FUNC(m_is_open), 0);
  rb_define_module_function(m, "resize", RUBY_METHOD_FUNC(m_resize), 2);
  rb_define_module_function(m, "make_current", RUBY_METHOD_FUNC(m_make_current), 0);
  rb_define_module_function(m, "info", RUBY_METHOD_FUNC(m_info), 0);
  rb_define_module_function(m, "begin_frame", RUBY_METHOD_FUNC(m_begin_frame), 3);
  rb_define_module_function(m, "camera", RUBY_METHOD_FUNC(m_camera), -1);
  rb_define_module_function(m, "polygons", RUBY_METHOD_FUNC(m_polygons), 1);
  rb_define_module_function(m, "polygons_once", RUBY_METHOD_FUNC(m_polygons_once), 1);
  rb_define_module_function(m, "lines", RUBY_METHOD_FUNC(m_lines), 2);
  rb_define_module_function(m, "depth", RUBY_METHOD_FUNC(m_depth), 2);
  rb_define_module_function(m, "blend", RUBY_METHOD_FUNC(m_blend), 1);
  rb_define_module_function(m, "polygon_offset", RUBY_METHOD_FUNC(m_polygon_offset), 2);
  rb_define_module_function(m, "read", RUBY_METHOD_FUNC(m_read), 5);
  rb_define_module_function(m, "gl_viewport", RUBY_METHOD_FUNC(m_gl_viewport), 0);
  rb_define_module_function(m, "host_program", RUBY_METHOD_FUNC(m_host_program), 1);
  rb_define_module_function(m, "gl_error", RUBY_METHOD_FUNC(m_gl_error), 0);
  rb_define_module_function(m, "offscreen_begin", RUBY_METHOD_FUNC(m_offscreen_begin), 2);
  rb_define_module_function(m, "offscreen_end", RUBY_METHOD_FUNC(m_offscreen_end), 0);
  rb_define_module_function(m, "write_picture", RUBY_METHOD_FUNC(m_write_picture), 5);
  rb_define_module_function(m, "pump_glib", RUBY_METHOD_FUNC(m_pump_glib), 1);
}
