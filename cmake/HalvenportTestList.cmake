# Run by CTest before the tests (see hp_add_gtests): writes the entries of one GoogleTest program into
# hp_list_file, unless that list is newer than the program and the settings, and reads them in.
if(NOT EXISTS "${hp_program}")
  add_test([==[${hp_target}_NOT_BUILT]==] [==[${hp_program}]==])
  return()
endif()

if(NOT EXISTS "${hp_list_file}" OR "${hp_program}" IS_NEWER_THAN "${hp_list_file}"
   OR "${hp_include_file}" IS_NEWER_THAN "${hp_list_file}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${hp_list_file}")
  set(hp_list_args --gtest_list_tests)
  if(hp_filter)
    list(APPEND hp_list_args "--gtest_filter=${hp_filter}")
  endif()
  execute_process(COMMAND "${hp_program}" ${hp_list_args} OUTPUT_VARIABLE hp_listing ERROR_VARIABLE hp_errors
                  RESULT_VARIABLE hp_result TIMEOUT 120)
  if(NOT hp_result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${hp_program} failed (${hp_result}):\n${hp_listing}\n${hp_errors}")
  endif()

  # The listing: a suite per line ("Suite." or "Prefix/Suite.  # TypeParam = ..."), then its tests, each
  # indented by two spaces ("  Name" or "  Name/0  # GetParam() = ...").
  string(REPLACE ";" "\\;" hp_listing "${hp_listing}")
  string(REPLACE "\n" ";" hp_lines "${hp_listing}")
  set(hp_script "")
  set(hp_suite "")
  set(hp_suites "")
  foreach(hp_line IN LISTS hp_lines)
    string(REGEX REPLACE " +#.*$" "" hp_line "${hp_line}")
    if(hp_line MATCHES "^([^ ]+)\\.$")
      set(hp_suite "${CMAKE_MATCH_1}")
      if(hp_suite MATCHES "(^|/)DISABLED_")
        set(hp_suite "")
      else()
        list(APPEND hp_suites "${hp_suite}")
        set(hp_tests_${hp_suite} "")
      endif()
    elseif(hp_suite AND hp_line MATCHES "^  ([^ ]+)$")
      set(hp_test "${CMAKE_MATCH_1}")
      if(NOT hp_test MATCHES "^DISABLED_")
        list(APPEND hp_tests_${hp_suite} "${hp_suite}.${hp_test}")
      endif()
    endif()
  endforeach()

  foreach(hp_suite IN LISTS hp_suites)
    list(LENGTH hp_tests_${hp_suite} hp_count)
    if(hp_count EQUAL 0)
      continue()
    endif()
    math(EXPR hp_parts "(${hp_count} + ${hp_per_process} - 1) / ${hp_per_process}")
    math(EXPR hp_last "${hp_parts} - 1")
    foreach(hp_part RANGE ${hp_last})
      math(EXPR hp_first "${hp_part} * ${hp_per_process}")
      list(SUBLIST hp_tests_${hp_suite} ${hp_first} ${hp_per_process} hp_group)
      list(JOIN hp_group ":" hp_group_filter)
      set(hp_name "${hp_suite}")
      if(hp_parts GREATER 1)
        math(EXPR hp_number "${hp_part} + 1")
        string(APPEND hp_name ":${hp_number}")
      endif()
      # An entry whose filter selected nothing would pass without testing anything.
      string(APPEND hp_script
        "add_test([==[${hp_name}]==] [==[${hp_program}]==] [==[--gtest_filter=${hp_group_filter}]==])\n"
        "set_tests_properties([==[${hp_name}]==] PROPERTIES ENVIRONMENT [==[${hp_environment}]==] RUN_SERIAL ${hp_serial}\n"
        "  FAIL_REGULAR_EXPRESSION [==[Running 0 tests from]==])\n")
      if(hp_sanitize)
        # GCC 12's __tls_get_addr interceptor can read a bogus range from a dynamic TLS block and crash
        # the leak check at exit; later options win, so this holds whatever else ASAN_OPTIONS says.
        string(APPEND hp_script
          "set_tests_properties([==[${hp_name}]==] PROPERTIES\n"
          "  ENVIRONMENT_MODIFICATION [==[ASAN_OPTIONS=string_append::intercept_tls_get_addr=0]==])\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${hp_list_file}" "${hp_script}")
endif()
include("${hp_list_file}")
