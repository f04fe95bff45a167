# One feature area: its state classes, controllers and QML in one folder, src/<area>/, built as one
# static library with one QML module.
#
#   hp_add_area(<area> URI <Halvenport.Name>
#     SOURCES <state and controller files>
#     QML_FILES <qml/...>
#     [RESOURCES <files>]
#     [LIBS <other area targets this one reaches through their interface headers>])
#
# makes the target hp_<area>, links it to the services (hp_app) and the shell, adds its QML plugin to
# what the programs that show windows link (hp_ui_modules), and checks the include direction at
# configure time: an area reaches another area only through the headers in that area's interface/
# folder.

set(HP_AREAS library store social profile account system overlay)

function(hp_add_area area)
  cmake_parse_arguments(A "" "URI" "SOURCES;QML_FILES;RESOURCES;LIBS" ${ARGN})
  set(target hp_${area})
  # Every module's qmldir and type information under the shell's root, so the QML compiler finds the
  # modules the others import.
  set(QT_QML_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/ui/qml)
  qt_add_library(${target} STATIC)
  set(resources)
  if(A_RESOURCES)
    set(resources RESOURCES ${A_RESOURCES})
  endif()
  qt_add_qml_module(${target}
    URI ${A_URI}
    VERSION 1.0
    RESOURCE_PREFIX /
    IMPORTS Halvenport
    SOURCES ${A_SOURCES}
    QML_FILES ${A_QML_FILES}
    ${resources}
  )
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src
    # The QML type registrations include the registered headers by file name.
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  hp_unity_batches(${target} 8 FILTER "^[a-z][a-z_/0-9]*\\.cpp$")
  target_link_libraries(${target} PUBLIC hp_app ${A_LIBS} PRIVATE Qt6::Quick)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL hp_tune_qml_module [[${target}]])")
  target_link_libraries(hp_ui_modules INTERFACE ${target}plugin)
  set_property(GLOBAL APPEND PROPERTY HP_AREA_TARGETS ${target})

  file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
      string(REGEX MATCH "^[a-z_]+" top "${included}")
      if(NOT top STREQUAL area AND top IN_LIST HP_AREAS AND NOT included MATCHES "^${top}/interface/")
        message(FATAL_ERROR "${file} includes ${included}; another area is reached only through its interface/ headers")
      endif()
    endforeach()
  endforeach()
endfunction()

# Stops the configure when one of `files` has an include line matching `pattern`, naming the file,
# the line and `reason`.
function(hp_refuse_includes files pattern reason)
  foreach(file IN LISTS files)
    file(STRINGS ${file} found REGEX "${pattern}")
    if(found)
      message(FATAL_ERROR "${file}: ${found}; ${reason}")
    endif()
  endforeach()
endfunction()

# The folders of src/core and the others each one's files may include: desktop/ and realtime/ stand on
# content/ and state/, content/ on state/, state/ on none; p2p/ stands alone and realtime/ may use it.
# src/core calls the check once its files live in these folders.
set(HP_CORE_DOMAINS desktop realtime content state p2p)
set(HP_CORE_DOMAIN_USES_desktop content state)
set(HP_CORE_DOMAIN_USES_realtime content state p2p)
set(HP_CORE_DOMAIN_USES_content state)
set(HP_CORE_DOMAIN_USES_state)
set(HP_CORE_DOMAIN_USES_p2p)

# hp_check_core_domains(<src/core folder>) stops the configure on a file left loose in the folder, on
# a folder that is no domain, and on an include of a domain that the including one may not use, naming
# the file and the line.
function(hp_check_core_domains core)
  file(GLOB entries LIST_DIRECTORIES true ${core}/*)
  foreach(entry IN LISTS entries)
    cmake_path(GET entry FILENAME name)
    if(IS_DIRECTORY ${entry})
      if(NOT name IN_LIST HP_CORE_DOMAINS AND NOT name STREQUAL "icons")
        string(JOIN "/, " domains ${HP_CORE_DOMAINS})
        message(FATAL_ERROR "${core}/${name}/ is no domain of src/core (${domains}/); "
                            "put its files in one, or give the new domain its place in the order here")
      endif()
    elseif(NOT name STREQUAL "CMakeLists.txt")
      string(JOIN "/, " domains ${HP_CORE_DOMAINS})
      message(FATAL_ERROR "${core}/${name} lies loose; every file of src/core lives in its domain's folder "
                          "(${domains}/)")
    endif()
  endforeach()
  foreach(domain IN LISTS HP_CORE_DOMAINS)
    file(GLOB_RECURSE files ${core}/${domain}/*.cpp ${core}/${domain}/*.hpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^#include [\"<]core/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include [\"<]core/([^/\">]*).*" "\\1" used "${line}")
        if(used STREQUAL domain OR used IN_LIST HP_CORE_DOMAIN_USES_${domain})
          continue()
        endif()
        if(used IN_LIST HP_CORE_DOMAINS)
          string(JOIN "/, " uses ${HP_CORE_DOMAIN_USES_${domain}})
          set(reason "${domain}/ may include only ${uses}/ of src/core")
          if(NOT HP_CORE_DOMAIN_USES_${domain})
            set(reason "${domain}/ includes no other domain of src/core")
          endif()
        else()
          set(reason "src/core/${used} is no domain of src/core")
        endif()
        message(FATAL_ERROR "${file}: ${line}; ${reason}")
      endforeach()
    endforeach()
  endforeach()
endfunction()
