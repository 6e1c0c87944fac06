# Cases of the floor check: each makes a tree of the clean files below plus
# its own, runs the check on it and compares what it says.
#   cmake -DINKWAVE_SOURCE_DIR=<source dir> -DWORK=<scratch folder> -P floor_cases.cmake
set(check ${INKWAVE_SOURCE_DIR}/cmake/Floors.cmake)

# path, content: includes within a floor, from below, the engine and its
# pictures both ways, a header beside its source, system headers, a
# commented-out include, and folders beside the floors that include anything.
set(clean_files
  foundation/Maths.h "#pragma once\n#include <cmath>\n"
  engine/pictures/Decoder.h "#pragma once\n#include \"foundation/Maths.h\"\n"
  engine/Rescale.h "#pragma once\n#include \"engine/pictures/Decoder.h\"\n"
  engine/pictures/reader/Answer.cpp "#include \"engine/Rescale.h\"\n"
  layers/effects/Blur.h "#pragma once\n#include \"engine/Rescale.h\"\n"
  layers/effects/Blur.cpp "#include \"Blur.h\"\n#include \"../../engine/Rescale.h\"\n"
  widgets/Slider.h "#pragma once\n#include <wx/slider.h>\n#include \"layers/effects/Blur.h\"\n"
  widgets/Slider.cpp "#include \"widgets/Slider.h\"\n// #include \"editor/Editor.h\"\n"
  animation/Export.h "#pragma once\n#include \"widgets/Slider.h\"\n"
  editor/Editor.h "#pragma once\n#include <animation/Export.h>\n"
  host/Tool.cpp "#include \"editor/Editor.h\"\n#include \"layers/effects/Blur.h\"\n"
  tests/widgets/SliderTest.cpp "#include \"host/Tool.cpp\"\n"
  tools/make_presets.cpp "#include \"editor/Editor.h\"\n")

# case name, file added to the clean tree, its content, what the check says.
set(up_cases
  widgets_includes_editor widgets/Grid.cpp
    "#include \"widgets/Slider.h\"\n\n#include \"editor/Editor.h\"\n"
    "widgets/Grid.cpp:3: includes editor/Editor.h from a floor above (editor)"
  angled_include layers/masks/Depth.h
    "#pragma once\n  #  include <widgets/Slider.h>\n"
    "layers/masks/Depth.h:2: includes widgets/Slider.h from a floor above (widgets)"
  relative_path engine/Stack.cpp
    "#include \"Rescale.h\"\n#include \"../layers/effects/Blur.h\"\n"
    "engine/Stack.cpp:2: includes ../layers/effects/Blur.h from a floor above (layers)"
  dots_in_path layers/masks/Image.cpp
    "#include \"engine/../widgets/Slider.h\"\n"
    "layers/masks/Image.cpp:1: includes engine/../widgets/Slider.h from a floor above (widgets)"
  pictures_include_layers engine/pictures/Png.cpp
    "#include \"layers/effects/Blur.h\"\n"
    "engine/pictures/Png.cpp:1: includes layers/effects/Blur.h from a floor above (layers)"
  foundation_includes_host foundation/Text.h
    "#pragma once\n#include <string>\n#include \"foundation/Maths.h\"\n#include \"host/Tool.h\"\n"
    "foundation/Text.h:4: includes host/Tool.h from a floor above (host)"
  animation_includes_editor animation/Writer.cpp
    "#include \"editor/Editor.h\"\n"
    "animation/Writer.cpp:1: includes editor/Editor.h from a floor above (editor)"
  editor_includes_host editor/Dialog.cpp
    "#include \"host/Tool.h\"\n"
    "editor/Dialog.cpp:1: includes host/Tool.h from a floor above (host)")

set(failures)
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

# Makes a tree of the clean files and the given path and content pairs, runs
# the check on it; rc, the check's messages and whether it left its stamp.
function(check_tree name)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  set(files ${clean_files} ${ARGN})
  list(LENGTH files count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET files ${index} path)
    list(GET files ${next} content)
    file(WRITE ${tree}/${path} "${content}")
  endforeach()
  # A stamp from an earlier clean check must not outlive a failed one.
  set(stamp ${tree}/checked.stamp)
  file(WRITE ${stamp} "")
  execute_process(COMMAND ${CMAKE_COMMAND} -DINKWAVE_ROOT=${tree} -DINKWAVE_STAMP=${stamp} -P ${check}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(tree ${tree} PARENT_SCOPE)
  if(EXISTS ${stamp})
    set(stamped TRUE PARENT_SCOPE)
  else()
    set(stamped FALSE PARENT_SCOPE)
  endif()
endfunction()

check_tree(clean)
if(NOT rc EQUAL 0 OR NOT stamped)
  fail("clean tree: the check failed or wrote no stamp:\n${out}")
endif()

# Fails unless the check failed on the last tree, left no stamp and said each
# of the given messages about a file of the tree.
macro(expect_named name)
  if(rc EQUAL 0 OR stamped)
    fail("${name}: the check passed or left its stamp")
  endif()
  foreach(message ${ARGN})
    string(FIND "${out}" "${tree}/${message}" found)
    if(found EQUAL -1)
      fail("${name}: expected \"${tree}/${message}\" in:\n${out}")
    endif()
  endforeach()
endmacro()

list(LENGTH up_cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 4)
  math(EXPR at_path "${index} + 1")
  math(EXPR at_content "${index} + 2")
  math(EXPR at_message "${index} + 3")
  list(GET up_cases ${index} name)
  list(GET up_cases ${at_path} path)
  list(GET up_cases ${at_content} content)
  list(GET up_cases ${at_message} message)
  check_tree(${name} ${path} "${content}")
  expect_named(${name} "${message}")
endforeach()

# Several offenders are all named in one run.
check_tree(two_offenders widgets/Grid.cpp "#include \"editor/Editor.h\"\n"
  engine/Stack.cpp "#include \"foundation/Maths.h\"\n#include \"widgets/Slider.h\"\n")
expect_named(two_offenders "widgets/Grid.cpp:1: includes editor/Editor.h from a floor above (editor)"
  "engine/Stack.cpp:2: includes widgets/Slider.h from a floor above (widgets)")

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "floor check: every case as expected")
