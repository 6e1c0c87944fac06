// A small probe extension for the stand-in host's own tests: it starts an
// embedded wx application with a wx timer (a GLib source that runs only when
// the host pumps GLib), reads the viewport through the host's Ruby API and
// reads the GL colour and depth buffers inside a tool's draw call.
#include <ruby.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <thread>

namespace {

std::thread::id g_initThread;
std::atomic<int> g_wxTicks{0};
std::atomic<int> g_wxTicksOffThread{0};
bool g_wxStarted = false;

class ProbeApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class ProbeTimer : public wxTimer {
 public:
  void Notify() override {
    ++g_wxTicks;
    if (std::this_thread::get_id() != g_initThread) ++g_wxTicksOffThread;
  }
};

ProbeTimer* g_timer = nullptr;

void quietAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {}

VALUE p_start_wx(VALUE) {
  if (!g_wxStarted) {
    wxSetAssertHandler(quietAssert);
    wxApp::SetInstance(new ProbeApp);
    int argc = 0;
    char* argv[] = {nullptr};
    if (!wxEntryStart(argc, argv)) rb_raise(rb_eRuntimeError, "wx could not start (no display?)");
    wxTheApp->CallOnInit();
    g_wxStarted = true;
  }
  return Qtrue;
}

VALUE p_start_wx_timer(VALUE self, VALUE ms) {
  p_start_wx(self);
  if (!g_timer) g_timer = new ProbeTimer;
  g_timer->Start(NUM2INT(ms), wxTIMER_CONTINUOUS);
  return Qtrue;
}

VALUE p_stop_wx_timer(VALUE) {
  if (g_timer) g_timer->Stop();
  return Qnil;
}

VALUE p_wx_ticks(VALUE) { return INT2NUM(g_wxTicks.load()); }
VALUE p_wx_ticks_off_thread(VALUE) { return INT2NUM(g_wxTicksOffThread.load()); }
VALUE p_on_init_thread(VALUE) { return std::this_thread::get_id() == g_initThread ? Qtrue : Qfalse; }

// The view's size as the extension sees it through Ruby.
VALUE p_viewport_through_ruby(VALUE) {
  VALUE sketchup = rb_const_get(rb_cObject, rb_intern("Sketchup"));
  VALUE model = rb_funcall(sketchup, rb_intern("active_model"), 0);
  VALUE view = rb_funcall(model, rb_intern("active_view"), 0);
  return rb_ary_new_from_args(2, rb_funcall(view, rb_intern("vpwidth"), 0),
                              rb_funcall(view, rb_intern("vpheight"), 0));
}

// What GL shows inside a draw call: the viewport, the colour and depth at
// its centre and corner, and whether a projection is loaded.
VALUE p_capture(VALUE) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  const int cx = vp[2] / 2, cy = vp[3] / 2;
  unsigned char rgb[3] = {0, 0, 0};
  float depthCentre = -1.0f, depthCorner = -1.0f;
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFinish();
  glReadPixels(cx, cy, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glReadPixels(cx, cy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthCentre);
  glReadPixels(0, vp[3] - 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthCorner);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  bool identity = true;
  for (int i = 0; i < 16; ++i)
    if (projection[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) identity = false;
  VALUE h = rb_hash_new();
  rb_hash_aset(h, rb_str_new_cstr("viewport"), rb_ary_new_from_args(2, INT2NUM(vp[2]), INT2NUM(vp[3])));
  rb_hash_aset(h, rb_str_new_cstr("centre_rgb"),
               rb_ary_new_from_args(3, INT2NUM(rgb[0]), INT2NUM(rgb[1]), INT2NUM(rgb[2])));
  rb_hash_aset(h, rb_str_new_cstr("centre_depth"), DBL2NUM(depthCentre));
  rb_hash_aset(h, rb_str_new_cstr("corner_depth"), DBL2NUM(depthCorner));
  rb_hash_aset(h, rb_str_new_cstr("projection_loaded"), identity ? Qfalse : Qtrue);
  rb_hash_aset(h, rb_str_new_cstr("error"), INT2NUM(static_cast<int>(glGetError())));
  return h;
}

// The current program's matrix uniforms, as a host after version 16 offers
// them: nil without a program, else [mvp, mv, projection] (16 floats each).
VALUE p_program_matrices(VALUE) {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  if (!program) return Qnil;
  GLint lmvp = glGetUniformLocation(program, "u_ModelViewProjectionMatrix");
  GLint lmv = glGetUniformLocation(program, "u_ModelViewMatrix");
  if (lmvp < 0 || lmv < 0) return Qfalse;
  GLfloat mvp[16], mv[16], p[16];
  glGetUniformfv(program, lmvp, mvp);
  glGetUniformfv(program, lmv, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  VALUE out = rb_ary_new();
  for (const GLfloat* m : {mvp, mv, p}) {
    VALUE a = rb_ary_new();
    for (int i = 0; i < 16; ++i) rb_ary_push(a, DBL2NUM(m[i]));
    rb_ary_push(out, a);
  }
  return out;
}

// A magenta square of 16 x 16 pixels in the lower left corner, drawn over
// everything, the way an extension draws its picture over the view.
VALUE p_draw_marker(VALUE) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  // A newer host may have its own program current: fixed function here.
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glUseProgram(0);
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, vp[2], 0, vp[3], -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3ub(255, 0, 255);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(16, 0);
  glVertex2i(16, 16);
  glVertex2i(0, 16);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(program));
  return Qnil;
}

const char* kScript = R"RUBY(
module StandinProbe
  # A host tool that records what it sees when the host draws.
  class Tool
    attr_reader :events, :captures
    def initialize; @events = []; @captures = []; end
    def activate; @events << :activate; end
    def deactivate(view); @events << :deactivate; end
    def draw(view)
      @captures << StandinProbe.capture.merge('program' => StandinProbe.program_matrices)
      StandinProbe.draw_marker
      view.draw_lines(Geom::Point3d.new(0, 0, 0), Geom::Point3d.new(1, 1, 1))
    end
  end

  # An application observer that asks for the start-up model too.
  class AppObserver < Sketchup::AppObserver
    attr_reader :events
    def initialize; @events = []; end
    def expectsStartupModelNotifications; true; end
    def onNewModel(model); @events << [:onNewModel, model]; end
    def onOpenModel(model); @events << [:onOpenModel, model]; end
    def onActivateModel(model); @events << [:onActivateModel, model]; end
    def onQuit; @events << [:onQuit]; end
  end

  @ruby_ticks = 0
  @ruby_ticks_off_main = 0
  @app_observer = AppObserver.new
  Sketchup.add_observer(@app_observer)
  @timer_id = UI.start_timer(0.1, true) do
    @ruby_ticks += 1
    @ruby_ticks_off_main += 1 unless Thread.current == Thread.main && StandinProbe.on_init_thread?
  end
  class << self
    attr_reader :ruby_ticks, :ruby_ticks_off_main, :app_observer, :timer_id
  end
end
)RUBY";

}  // namespace

extern "C" __attribute__((visibility("default"))) void Init_standin_probe() {
  g_initThread = std::this_thread::get_id();
  VALUE m = rb_define_module("StandinProbe");
  rb_define_module_function(m, "start_wx", RUBY_METHOD_FUNC(p_start_wx), 0);
  rb_define_module_function(m, "start_wx_timer", RUBY_METHOD_FUNC(p_start_wx_timer), 1);
  rb_define_module_function(m, "stop_wx_timer", RUBY_METHOD_FUNC(p_stop_wx_timer), 0);
  rb_define_module_function(m, "wx_ticks", RUBY_METHOD_FUNC(p_wx_ticks), 0);
  rb_define_module_function(m, "wx_ticks_off_thread", RUBY_METHOD_FUNC(p_wx_ticks_off_thread), 0);
  rb_define_module_function(m, "on_init_thread?", RUBY_METHOD_FUNC(p_on_init_thread), 0);
  rb_define_module_function(m, "viewport_through_ruby", RUBY_METHOD_FUNC(p_viewport_through_ruby), 0);
  rb_define_module_function(m, "capture", RUBY_METHOD_FUNC(p_capture), 0);
  rb_define_module_function(m, "program_matrices", RUBY_METHOD_FUNC(p_program_matrices), 0);
  rb_define_module_function(m, "draw_marker", RUBY_METHOD_FUNC(p_draw_marker), 0);
  rb_eval_string(kScript);
}
