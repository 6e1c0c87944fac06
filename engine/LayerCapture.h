// Diagnostics of the viewport capture.
#pragma once

namespace inkwave {

// Set once the OpenGL read state has been written to the log.
extern bool g_bLog;
// Writes the viewport sizes and the OpenGL read state to the extension log.
void createLog();

}  // namespace inkwave
