// Drives a hidden GLX window on X11 as an OpenGL viewport. open connects to the display and
// creates the window and context. The drawing calls then set fixed-function state, camera
// matrices, and immediate-mode polygons and lines, and readInto reads colour or depth back.
// Off-screen framebuffers nest on a stack: beginOffscreen saves bindings, program, attributes and
// both matrices, and endOffscreen restores them in reverse. useHostProgram builds a small shader
// program once and feeds it the matrices current at the time of the call.
#define GL_GLEXT_PROTOTYPES 1
#include "GlViewport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

int g_xErrors = 0;
// Counts the X errors raised while the window and context are made. Returning 0 lets the process
// carry on rather than letting Xlib's default handler end it.
int countXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

Display* dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

GlViewport::~GlViewport() {
  // The process ends with the viewport; the X connection closes with it.
}

void GlViewport::open(int width, int height) {
  // A second open is ignored, whatever size it asks for.
  if (m_context) return;
  if (width < 1 || height < 1) throw std::runtime_error("viewport size must be positive");
  // A virtual X server busy with many short-lived clients now and then
  // refuses a connection: try a few times before giving up.
  Display* d = nullptr;
  // Up to 20 tries, 100 ms apart, which is about 1.9 s of waiting. Without DISPLAY there is
  // nothing to retry, so the loop stops after the first failure.
  for (int attempt = 0; attempt < 20 && !d; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    d = XOpenDisplay(nullptr);
    if (!d && !std::getenv("DISPLAY")) break;
  }
  if (!d) throw std::runtime_error("cannot open the X display (is DISPLAY set? run under xvfb-run -a)");
  // Double-buffered 8-bit RGB with a 24-bit depth and an 8-bit stencil. drawPolygonsOnce relies on
  // the stencil, and readInto's depth reads rely on the depth buffer.
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                      GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
  XVisualInfo* visual = glXChooseVisual(d, DefaultScreen(d), attributes);
  if (!visual) {
    XCloseDisplay(d);
    throw std::runtime_error("no GLX visual with RGB, a 24-bit depth and a stencil buffer");
  }
  // The handler is swapped only around window and context creation. XSync makes the server answer
  // before the handler goes back, so errors that arrive late are still counted.
  auto previous = XSetErrorHandler(countXError);
  g_xErrors = 0;
  Window root = RootWindow(d, visual->screen);
  XSetWindowAttributes swa{};
  swa.colormap = XCreateColormap(d, root, visual->visual, AllocNone);
  swa.border_pixel = 0;
  // Never mapped: nothing shows on screen, and the back buffer stays ours.
  Window window = XCreateWindow(d, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                visual->visual, CWColormap | CWBorderPixel, &swa);
  GLXContext context = glXCreateContext(d, visual, nullptr, True);
  XSync(d, False);
  XSetErrorHandler(previous);
  XFree(visual);
  // Any X error counts as a failure, even when a context exists. Everything made so far is freed
  // before throwing.
  if (!context || g_xErrors) {
    if (context) glXDestroyContext(d, context);
    XDestroyWindow(d, window);
    XCloseDisplay(d);
    throw std::runtime_error("cannot create the GLX context of the viewport");
  }
  m_display = d;
  m_window = window;
  m_colormap = swa.colormap;
  m_context = context;
  m_width = width;
  m_height = height;
  makeCurrent();
}

void GlViewport::resize(int width, int height) {
  if (width < 1 || height < 1) throw std::runtime_error("viewport size must be positive");
  if (!m_context) throw std::runtime_error("viewport not open");
  // At the same size, the current window is kept.
  if (width == m_width && height == m_height) return;
  // The driver keeps the back buffer of an unmapped window at its first
  // size: a new window of the new size takes the old one's place.
  Display* d = dpy(m_display);
  GLXContext context = static_cast<GLXContext>(m_context);
  XWindowAttributes wa{};
  // The new window takes the old one's depth and visual, so the same context can be made current
  // on it.
  XGetWindowAttributes(d, m_window, &wa);
  XSetWindowAttributes swa{};
  swa.colormap = m_colormap;
  swa.border_pixel = 0;
  Window window = XCreateWindow(d, RootWindow(d, DefaultScreen(d)), 0, 0, width, height, 0,
                                wa.depth, InputOutput, wa.visual, CWColormap | CWBorderPixel, &swa);
  // The context moves to the new window before the old one is destroyed, so it is never left bound
  // to a destroyed drawable.
  glXMakeCurrent(d, window, context);
  XDestroyWindow(d, m_window);
  XSync(d, False);
  m_window = window;
  m_width = width;
  m_height = height;
}

void GlViewport::makeCurrent() {
  if (!m_context) throw std::runtime_error("viewport not open");
  // Whoever painted before (the add-on's own GL windows) may have left its
  // context current.
  glXMakeCurrent(dpy(m_display), m_window, static_cast<GLXContext>(m_context));
}

std::string GlViewport::info() const {
  auto text = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  // Vendor, renderer and version are joined with '|'; a string GL does not give is empty.
  return text(GL_VENDOR) + "|" + text(GL_RENDERER) + "|" + text(GL_VERSION);
}

// Resets the state that setDepth, setBlend and setPolygonOffset change, so each frame starts
// alike. It then clears colour and depth, leaving the stencil to drawPolygonsOnce.
void GlViewport::beginFrame(int width, int height, const float background[3]) {
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLint fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
  // While an off-screen framebuffer is bound, drawing goes to its colour attachment; otherwise it
  // goes to the window's back buffer.
  glDrawBuffer(fbo ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glClearColor(background[0], background[1], background[2], 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void GlViewport::setCamera(const GlCamera& c) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (c.perspective) {
    gluPerspective(c.fov, c.aspect, c.zNear, c.zFar);
  } else {
    // orthoHeight is the full visible height. With height 10 and aspect 1.5, the box spans ±7.5
    // across and ±5 up.
    double h = c.orthoHeight * 0.5, w = h * c.aspect;
    glOrtho(-w, w, -h, h, c.zNear, c.zFar);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], c.up[0], c.up[1],
            c.up[2]);
}

// Reads records of r, g, b, a and a vertex count n, then n x, y, z triples; a triangle takes 5 + 9
// = 14 doubles. It stops at the first record with fewer than 3 vertices, or one that runs past
// count, and skips it and every record after it.
void GlViewport::drawPolygons(const double* data, size_t count) {
  size_t i = 0;
  while (i + 5 <= count) {
    size_t n = static_cast<size_t>(data[i + 4]);
    if (n < 3 || i + 5 + 3 * n > count) break;
    glColor4d(data[i], data[i + 1], data[i + 2], data[i + 3]);
    glBegin(GL_POLYGON);
    for (size_t k = 0; k < n; ++k) glVertex3dv(data + i + 5 + 3 * k);
    glEnd();
    i += 5 + 3 * n;
  }
}

// The stencil starts at 0, a fragment passes only where it is still 0, and the stencil is raised
// when that fragment also passes the depth test. So each pixel takes only the first polygon
// fragment that passes both tests, and overlapping polygons are not layered on it.
void GlViewport::drawPolygonsOnce(const double* data, size_t count) {
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 0, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  drawPolygons(data, count);
  glDisable(GL_STENCIL_TEST);
}

// Each line is 10 doubles: r, g, b, a, then the x, y, z of its two ends. A trailing partial record
// is ignored, and a width of 0 or less draws at 1.
void GlViewport::drawLines(const double* data, size_t count, float width) {
  glLineWidth(width > 0 ? width : 1.0f);
  glBegin(GL_LINES);
  for (size_t i = 0; i + 10 <= count; i += 10) {
    glColor4d(data[i], data[i + 1], data[i + 2], data[i + 3]);
    glVertex3dv(data + i + 4);
    glVertex3dv(data + i + 7);
  }
  glEnd();
}

void GlViewport::setDepth(bool test, bool write) {
  if (test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
  glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlViewport::setBlend(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

void GlViewport::setPolygonOffset(float factor, float units) {
  // When both values are zero, the offset is turned off instead of being enabled with no effect.
  if (factor == 0.0f && units == 0.0f) {
    glDisable(GL_POLYGON_OFFSET_FILL);
  } else {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
  }
}

// kind 2 reads depth as floats, kind 0 reads RGB bytes, and any other kind reads RGBA bytes. The
// pack settings are reset so rows come out without padding: a 3 by 2 RGB read fills exactly 18
// bytes of out.
void GlViewport::readInto(int x, int y, int w, int h, int kind, void* out) {
  if (w < 1 || h < 1) throw std::runtime_error("read size must be positive");
  GLint fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &fbo);
  glReadBuffer(fbo ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glFinish();
  if (kind == 2)
    glReadPixels(x, y, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, out);
  else
    glReadPixels(x, y, w, h, kind == 0 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, out);
}

namespace {

// This is the vertex stage of the GLSL 1.20 program that useHostProgram builds. It takes
// fixed-function attributes with matrices passed as uniforms, and puts the eye-space distance in
// gl_FogFragCoord.
const char* kVertexShader = R"GLSL(
#version 120
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat4 u_ModelViewMatrix;
void main() {
  gl_Position = u_ModelViewProjectionMatrix * gl_Vertex;
  gl_FogFragCoord = abs((u_ModelViewMatrix * gl_Vertex).z);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_MultiTexCoord0;
}
)GLSL";

const char* kFragmentShader = R"GLSL(
#version 120
void main() {
  // Reads the eye distance so that u_ModelViewMatrix stays in the program.
  gl_FragColor = gl_FogFragCoord < -1.0 ? vec4(0.0) : gl_Color;
}
)GLSL";

// Throws when compilation fails.
GLuint compile(GLenum kind, const char* text) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) throw std::runtime_error("cannot compile the host's shader");
  return s;
}

// Column-major product out = a * b, the layout OpenGL uses: the element at row r, column c sits at
// index c*4 + r.
void multiply(const GLfloat a[16], const GLfloat b[16], GLfloat out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      GLfloat v = 0;
      for (int k = 0; k < 4; ++k) v += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = v;
    }
}

}  // namespace

void GlViewport::useHostProgram(bool on) {
  if (!on) {
    glUseProgram(0);
    return;
  }
  // The program is built on the first use only and kept in m_program. Its shaders are deleted
  // after linking because the program keeps them attached.
  if (!m_program) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("cannot link the host's shader program");
  }
  // The matrices are read from the fixed-function stacks now, so setCamera and any model-view
  // change must come first. A later change needs another call.
  GLfloat projection[16], modelView[16], mvp[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  // mvp = projection * modelView, so a vertex is first taken to eye space and then projected.
  multiply(projection, modelView, mvp);
  glUseProgram(m_program);
  glUniformMatrix4fv(glGetUniformLocation(m_program, "u_ModelViewProjectionMatrix"), 1, GL_FALSE, mvp);
  glUniformMatrix4fv(glGetUniformLocation(m_program, "u_ModelViewMatrix"), 1, GL_FALSE, modelView);
}

void GlViewport::beginOffscreen(int width, int height) {
  // The size is checked against the driver's renderbuffer limit before anything is saved, so a
  // refused size changes no state.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width < 1 || height < 1 || width > maxSize || height > maxSize)
    throw std::runtime_error("picture size out of range 1.." + std::to_string(maxSize));
  // Saves the bindings and program that endOffscreen restores. The attribute and matrix pushes
  // below pair with its pops.
  Offscreen o;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &o.drawBinding);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &o.readBinding);
  glGetIntegerv(GL_CURRENT_PROGRAM, &o.program);
  glUseProgram(0);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glGenFramebuffers(1, &o.fbo);
  glGenRenderbuffers(1, &o.colour);
  glGenRenderbuffers(1, &o.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, o.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, o.depth);
  // Depth and stencil share one buffer, so drawPolygonsOnce also works off screen.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, o.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o.depth);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The entry is pushed before the status check, so that endOffscreen can undo every push and free
  // the objects when the framebuffer is incomplete.
  m_offscreen.push_back(o);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    endOffscreen();
    throw std::runtime_error("cannot create an off-screen framebuffer of that size");
  }
}

// Undoes the innermost beginOffscreen and does nothing when none is open. It rebinds the saved
// framebuffers, frees this level's objects, then pops the matrices and attributes and restores the
// saved program.
void GlViewport::endOffscreen() {
  if (m_offscreen.empty()) return;
  Offscreen o = m_offscreen.back();
  m_offscreen.pop_back();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, o.drawBinding);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, o.readBinding);
  glDeleteFramebuffers(1, &o.fbo);
  glDeleteRenderbuffers(1, &o.colour);
  glDeleteRenderbuffers(1, &o.depth);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(o.program));
}
