/*
 * Turns the path macros the build defines into plain constants with external linkage, so code
 * using them needs the header's declarations and not the macros; each macro must expand to a
 * string literal.
 */
#include "build_paths.hpp"

namespace halvenport::test::build {

const char* const halvenport_exe = HP_HALVENPORT_EXE;
const char* const fake_backend_exe = HP_FAKE_BACKEND_EXE;
const char* const install_child_exe = HP_INSTALL_CHILD_EXE;
const char* const cloud_child_exe = HP_CLOUD_CHILD_EXE;
const char* const instance_start_exe = HP_INSTANCE_START_EXE;
const char* const example_game_exe = HP_EXAMPLE_GAME_EXE;
const char* const overlay_test_game_exe = HP_OVERLAY_TEST_GAME_EXE;
const char* const demo_art_dir = HP_DEMO_ART_DIR;
const char* const test_data_dir = HP_TEST_DATA_DIR;
const char* const source_dir = HP_SOURCE_DIR;

}  // namespace halvenport::test::build
