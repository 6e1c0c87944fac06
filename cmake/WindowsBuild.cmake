# Cross-compiles the Windows loader (and the stand-ins its tests load) with
# MinGW-w64 as a build of its own under <build>/windows. The inner build runs
# on every build of the outer one; when nothing changed it does nothing.
include(ExternalProject)
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

set(INKWAVE_WINDOWS_BINARY_DIR ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(inkwave_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/windows
  BINARY_DIR ${INKWAVE_WINDOWS_BINARY_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
