# The configure-time check of src/core's domains, run on small trees of its own: each case writes its
# files (path=include, or a path alone for an empty file, separated by commas), runs the check in a child CMake and expects
# it to pass, or to stop naming what the case names.
#
#   cmake -DHP_SOURCE_DIR=<checkout> -DWORK=<scratch folder> -P core_domains_test.cmake

cmake_minimum_required(VERSION 3.25)

set(cases
  "sound|PASS|CMakeLists.txt,icons/bake.cpp,state/config.hpp,content/library.hpp=core/state/config.hpp,content/install/run.cpp=core/content/library.hpp,realtime/chat.cpp=core/content/library.hpp,realtime/hosting.cpp=core/p2p/signal.hpp,desktop/updater.cpp=core/state/config.hpp,p2p/signal.hpp"
  "state reaches up|state/ includes no other domain|state/config_file.hpp=core/content/library.hpp,content/library.hpp"
  "content reaches realtime|content/ may include only state/|content/library.cpp=core/realtime/chat.hpp,realtime/chat.hpp"
  "nested content file reaches desktop|install/run.cpp: #include \"core/desktop/updater.hpp\"|content/install/run.cpp=core/desktop/updater.hpp,desktop/updater.hpp"
  "desktop reaches realtime|desktop/ may include only content/, state/|desktop/updater.cpp=core/realtime/chat.hpp,realtime/chat.hpp"
  "realtime reaches desktop|realtime/ may include only content/, state/, p2p/|realtime/chat.cpp=core/desktop/updater.hpp"
  "p2p reaches state|p2p/ includes no other domain|p2p/signal.cpp=core/state/config.hpp"
  "a loose file|/notes.hpp lies loose|notes.hpp,state/config.hpp"
  "a loose include|src/core/notes.hpp is no domain|state/config.cpp=core/notes.hpp"
  "a folder of no domain|/misc/ is no domain|misc/tool.cpp"
)

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  list(GET parts 2 files)
  string(REPLACE "," ";" files "${files}")
  string(MAKE_C_IDENTIFIER "${name}" folder)
  set(core ${WORK}/${folder}/core)
  file(REMOVE_RECURSE ${WORK}/${folder})
  foreach(file IN LISTS files)
    string(REPLACE "=" ";" file "${file}")
    list(GET file 0 path)
    set(text "")
    list(LENGTH file fields)
    if(fields GREATER 1)
      list(GET file 1 included)
      set(text "#include \"${included}\"\n")
    endif()
    file(WRITE ${core}/${path} "${text}")
  endforeach()
  file(WRITE ${WORK}/${folder}/check.cmake
    "cmake_minimum_required(VERSION 3.25)\ninclude([[${HP_SOURCE_DIR}/cmake/HalvenportArea.cmake]])\nhp_check_core_domains([[${core}]])\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/${folder}/check.cmake
    RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check stopped: ${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${said}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: expected the check to stop saying '${expected}', got (${result}): ${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
