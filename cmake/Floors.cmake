# The floors of the layout (README, Layout), bottom to top: a product source
# includes only from its own floor and the floors below it. engine/pictures
# and its reader belong to the engine's floor: the engine reads pictures
# through the decoders, and the reader rescales with the engine's rescaling.
# tests/, tools/, bench/, fuzz/, standin/ and loader/ stand beside the floors
# and are not checked.
#
# Included by the build for the sources to depend on; run as a script it
# checks the includes of every floor below INKWAVE_ROOT and, when no include
# reaches up, writes INKWAVE_STAMP:
#   cmake -DINKWAVE_ROOT=<source dir> -DINKWAVE_STAMP=<file> -P cmake/Floors.cmake
set(INKWAVE_FLOORS foundation engine layers widgets animation editor host)

# The sources of every floor below root, in out.
function(inkwave_floor_sources out root)
  set(patterns)
  foreach(floor ${INKWAVE_FLOORS})
    foreach(extension h hpp hh inl c cc cpp cxx)
      list(APPEND patterns ${root}/${floor}/*.${extension})
    endforeach()
  endforeach()
  # A new source configures the build again, so that the check depends on it.
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE sources ${patterns})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The floor (its index in INKWAVE_FLOORS, or -1 outside them) of a path
# relative to the source root.
function(inkwave_floor_of out relative)
  string(REGEX MATCH "^[^/]+" first "${relative}")
  list(FIND INKWAVE_FLOORS "${first}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# The number of the first line of file that reads text.
function(inkwave_line_of out file text)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" position)
  if(position LESS 0)
    set(${out} "?" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${content}" 0 ${position} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" count)
  math(EXPR line "${count} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

function(inkwave_check_floors root stamp)
  file(REMOVE ${stamp})
  inkwave_floor_sources(sources ${root})
  set(faults 0)
  foreach(file ${sources})
    file(RELATIVE_PATH relative ${root} ${file})
    inkwave_floor_of(own ${relative})
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(include IN LISTS includes)
      if(NOT include MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(header ${CMAKE_MATCH_2})
      # A quoted include is found beside the including file first, then,
      # as an angled one, below the root that every library exports.
      set(target ${header})
      if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS ${folder}/${header})
        file(RELATIVE_PATH target ${root} ${folder}/${header})
      endif()
      cmake_path(NORMAL_PATH target)
      inkwave_floor_of(floor ${target})
      if(floor GREATER own)
        list(GET INKWAVE_FLOORS ${floor} name)
        inkwave_line_of(line ${file} "${include}")
        message(NOTICE "${file}:${line}: includes ${header} from a floor above (${name})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
  if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) reach a floor above their own: each floor "
      "includes only from itself and the floors below it (README, Layout).")
  endif()
  file(WRITE ${stamp} "")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  inkwave_check_floors(${INKWAVE_ROOT} ${INKWAVE_STAMP})
endif()
