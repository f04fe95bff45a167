# Compile options shared by every target of the project (never by third-party code).
add_library(hp_options INTERFACE)
target_compile_options(hp_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wimplicit-fallthrough -Wformat=2 -Wno-missing-field-initializers)
# GCC 12 takes the frames of Boost.Asio's awaitables, which asio allocates and frees through its own
# operator new and delete, for a mismatched pair once it inlines them (optimised builds): a false
# positive of that compiler, fixed in GCC 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(hp_options INTERFACE -Wno-mismatched-new-delete)
endif()
if(HP_WARNINGS_AS_ERRORS)
  target_compile_options(hp_options INTERFACE -Werror)
endif()
if(HP_SANITIZE)
  target_compile_options(hp_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  # Checks a build may leave out. The ci preset drops null, alignment and pointer-overflow: they
  # instrument every member access and pointer step, which was most of what the checks cost to compile
  # (a third of a test batch's time), and a null access still stops the test under AddressSanitizer. The
  # fuzz targets, which read hostile bytes, keep every check.
  if(HP_UBSAN_SKIP)
    target_compile_options(hp_options INTERFACE -fno-sanitize=${HP_UBSAN_SKIP})
  endif()
  target_link_options(hp_options INTERFACE -fsanitize=address,undefined)
  # The sanitizers leave millions of records that point into the program. In a position-independent
  # executable each one is relocated, and its page copied, at every start: a large test binary spent
  # over a second on that, and the suite starts one process per test. Resolved at link time instead.
  target_link_options(hp_options INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
