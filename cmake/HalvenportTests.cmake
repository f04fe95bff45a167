# The GoogleTest programs as CTest entries: one entry runs a few tests of one suite in one process.
# An instrumented test process spends about half a second starting (the sanitizer registering every
# global) and as long again scanning for leaks at its exit; with one process per test that was most of
# a 2-core machine's test time. Sharing a process a few at a time keeps the suites spread over the
# cores and a failure's neighbours few.
set(HP_TESTS_PER_PROCESS 6 CACHE STRING "How many tests of a suite one test process runs")
set(HP_TEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/HalvenportTestList.cmake)

# hp_add_gtests(target [SERIAL] [FILTER gtest-filter] [ENVIRONMENT NAME=value...]): the program's
# tests (those the filter selects) are listed when CTest starts, again whenever the program is newer
# than its list. SERIAL: no other entry runs beside one of these.
function(hp_add_gtests target)
  cmake_parse_arguments(T "SERIAL" "FILTER" "ENVIRONMENT" ${ARGN})
  get_property(index DIRECTORY PROPERTY HP_GTEST_LISTS)
  if(NOT index)
    set(index 0)
  endif()
  math(EXPR next "${index} + 1")
  set_property(DIRECTORY PROPERTY HP_GTEST_LISTS ${next})
  set(stem ${CMAKE_CURRENT_BINARY_DIR}/${target}_gtests_${index})
  if(T_SERIAL)
    set(serial TRUE)
  else()
    set(serial FALSE)
  endif()
  file(GENERATE OUTPUT ${stem}_include.cmake CONTENT
"set(hp_program [==[$<TARGET_FILE:${target}>]==])
set(hp_target [==[${target}]==])
set(hp_filter [==[${T_FILTER}]==])
set(hp_environment [==[${T_ENVIRONMENT}]==])
set(hp_serial ${serial})
set(hp_sanitize ${HP_SANITIZE})
set(hp_per_process ${HP_TESTS_PER_PROCESS})
set(hp_list_file [==[${stem}_list.cmake]==])
set(hp_include_file [==[${stem}_include.cmake]==])
include([==[${HP_TEST_LIST_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${stem}_include.cmake)
endfunction()
