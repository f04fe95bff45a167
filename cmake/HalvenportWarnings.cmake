# Compile options shared by every target of the project (never by third-party code).
add_library(hp_options INTERFACE)
target_compile_options(hp_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wimplicit-fallthrough -Wformat=2 -Wno-missing-field-initializers)
if(HP_WARNINGS_AS_ERRORS)
  target_compile_options(hp_options INTERFACE -Werror)
endif()
if(HP_SANITIZE)
  target_compile_options(hp_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(hp_options INTERFACE -fsanitize=address,undefined)
  # A sanitized program holds millions of pointers to its checks' descriptions; as a position-independent
  # program it relocates each of them at every start, half a second of each test's run.
  target_link_options(hp_options INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
