// The stand-in host's viewport: a GLX context on an unmapped X window, with
// a colour back buffer and a 24-bit depth buffer. Everything here runs on the
// process's main thread.
#pragma once

#include <string>
#include <vector>

struct GlCamera {
  double eye[3];
  double target[3];
  double up[3];
  bool perspective;
  double fov;          // vertical, degrees
  double orthoHeight;  // world units shown vertically in parallel projection
  double aspect;       // width / height
  double zNear;
  double zFar;
};

class GlViewport {
 public:
  GlViewport() = default;
  ~GlViewport();
  GlViewport(const GlViewport&) = delete;
  GlViewport& operator=(const GlViewport&) = delete;

  // Opens the display and creates window and context; throws std::runtime_error.
  void open(int width, int height);
  bool isOpen() const { return m_context != nullptr; }
  void resize(int width, int height);
  void makeCurrent();
  int width() const { return m_width; }
  int height() const { return m_height; }
  std::string info() const;

  // Frame set-up: viewport, clear colour, cleared colour and depth.
  static void beginFrame(int width, int height, const float background[3]);
  static void setCamera(const GlCamera& camera);
  // Polygons: records of r, g, b, a, n, then n x, y, z (doubles).
  static void drawPolygons(const double* data, size_t count);
  // The same, but each pixel is drawn at most once (overlaps do not add up).
  static void drawPolygonsOnce(const double* data, size_t count);
  // Lines: records of r, g, b, a, x1, y1, z1, x2, y2, z2 (doubles).
  static void drawLines(const double* data, size_t count, float width);
  static void setDepth(bool test, bool write);
  static void setBlend(bool on);
  static void setPolygonOffset(float factor, float units);
  // Newer hosts draw with shader programs: binds a program whose uniforms
  // "u_ModelViewProjectionMatrix" and "u_ModelViewMatrix" hold the current
  // matrices (immediate-mode drawing still works through it); off unbinds.
  void useHostProgram(bool on);
  // kind 0 RGB bytes, 1 RGBA bytes, 2 depth floats; rows bottom first.
  // Writes w * h * (3 or 4) bytes to out.
  static void readInto(int x, int y, int w, int h, int kind, void* out);

  // Renders into an off-screen framebuffer of the given size until
  // endOffscreen, which restores the previous bindings and state.
  void beginOffscreen(int width, int height);
  void endOffscreen();

 private:
  void* m_display = nullptr;  // Display*
  unsigned long m_window = 0;
  unsigned long m_colormap = 0;
  void* m_context = nullptr;  // GLXContext
  int m_width = 0;
  int m_height = 0;

  unsigned int m_program = 0;
  struct Offscreen {
    unsigned int fbo = 0, colour = 0, depth = 0;
    int drawBinding = 0, readBinding = 0, program = 0;
  };
  std::vector<Offscreen> m_offscreen;
};
