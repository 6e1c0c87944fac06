# Libraries that benchmark programs compare against. They are linked into the
# comparison programs only, never into the product. A library that is missing
# leaves its comparisons out.
find_package(OpenCV QUIET COMPONENTS core imgproc xphoto)
foreach(bench bench_effects_comparison bench_bloom)
  if(TARGET ${bench} AND OpenCV_FOUND)
    target_include_directories(${bench} PRIVATE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(${bench} PRIVATE ${OpenCV_LIBS})
    target_compile_definitions(${bench} PRIVATE INKWAVE_BENCH_OPENCV)
  endif()
endforeach()
if(TARGET bench_effects_comparison)
  pkg_check_modules(MAGICKPP QUIET IMPORTED_TARGET Magick++)
  if(MAGICKPP_FOUND)
    target_link_libraries(bench_effects_comparison PRIVATE PkgConfig::MAGICKPP)
    target_compile_definitions(bench_effects_comparison PRIVATE INKWAVE_BENCH_MAGICK)
  endif()
endif()
