# Checks the layer graph beyond what the linker sees: the areas' links form no
# cycle, and no file includes a header of an area its own area does not link
# (a header of inline code from a layer above links without complaint, but
# breaks the layering all the same). Tests, benchmarks and test support may
# also include what the area's TEST_LINKS bring.
#
# It also checks that the layer table of docs/architecture.md has a row for
# every area.
#
#   cmake -DLAYERS=<layers file written at configure time> -DROOT=<source root> -P CheckLayers.cmake
#
# The layers file has one line per area: name|folders|links|test links, each
# list separated by commas.
cmake_minimum_required(VERSION 3.25)

if(NOT LAYERS OR NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DLAYERS=<file> -DROOT=<source root> -P CheckLayers.cmake")
endif()

file(STRINGS ${LAYERS} lines)
set(areas)
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 folders)
  list(GET fields 2 links)
  list(GET fields 3 test_links)
  string(REPLACE "," ";" folders "${folders}")
  string(REPLACE "," ";" links "${links}")
  string(REPLACE "," ";" test_links "${test_links}")
  list(APPEND areas ${name})
  set(folders_${name} ${folders})
  set(links_${name} ${links})
  set(test_links_${name} ${test_links})
  foreach(folder IN LISTS folders)
    set(area_of_${folder} ${name})
  endforeach()
endforeach()

# Everything an area may reach: its links and theirs. A cycle shows up as an
# area that reaches itself.
set(failures 0)
foreach(name IN LISTS areas)
  set(reach)
  set(pending ${links_${name}})
  while(pending)
    list(POP_FRONT pending next)
    if(next IN_LIST reach)
      continue()
    endif()
    list(APPEND reach ${next})
    list(APPEND pending ${links_${next}})
  endwhile()
  if(name IN_LIST reach)
    message(SEND_ERROR "area ${name} is on a cycle of links")
    math(EXPR failures "${failures} + 1")
  endif()
  set(reach_${name} ${reach})
endforeach()

foreach(name IN LISTS areas)
  set(allowed ${name} ${reach_${name}})
  set(test_allowed ${allowed})
  foreach(extra IN LISTS test_links_${name})
    list(APPEND test_allowed ${extra} ${reach_${extra}})
  endforeach()
  foreach(folder IN LISTS folders_${name})
    file(GLOB files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
    foreach(file IN LISTS files)
      get_filename_component(file_name ${file} NAME)
      if(file_name MATCHES "(Test|Benchmark)" OR folder MATCHES "/Testing$")
        set(may ${test_allowed})
      else()
        set(may ${allowed})
      endif()
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
      foreach(include IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" path "${include}")
        get_filename_component(include_folder ${path} DIRECTORY)
        if(NOT DEFINED area_of_${include_folder})
          continue() # not one of ours
        endif()
        set(target_area ${area_of_${include_folder}})
        if(NOT target_area IN_LIST may)
          file(RELATIVE_PATH relative ${ROOT} ${file})
          message(SEND_ERROR "${relative} (${name}) includes ${path} (${target_area}), which ${name} does not link")
          math(EXPR failures "${failures} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

# The layer table of docs/architecture.md names every area (a library area
# as itself, a program as "<name> (tool)" or "<name> (program)").
set(table ${ROOT}/docs/architecture.md)
if(NOT EXISTS ${table})
  message(SEND_ERROR "no layer table: ${table} is missing")
  math(EXPR failures "${failures} + 1")
else()
  file(STRINGS ${table} rows REGEX "^\\| ")
  foreach(name IN LISTS areas)
    set(found FALSE)
    foreach(row IN LISTS rows)
      if(row MATCHES "^\\| ${name}( \\((tool|program)\\))? \\|")
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      message(SEND_ERROR "docs/architecture.md: the layer table has no row for the area ${name}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endif()

list(LENGTH areas count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering fault(s)")
endif()
message(STATUS "${count} areas: links acyclic, includes follow the links")
