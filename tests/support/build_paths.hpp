#pragma once

// Where the build put the programs and files the tests start or read (absolute paths). They are
// compiled into one small file of their own: as compile definitions they made each test file that used
// them compile differently in every checkout, so that a fresh checkout could not take the compiler
// cache's results for it.

namespace halvenport::test::build {

extern const char* const halvenport_exe;
extern const char* const fake_backend_exe;
extern const char* const install_child_exe;
extern const char* const cloud_child_exe;
extern const char* const instance_start_exe;
extern const char* const example_game_exe;
extern const char* const overlay_test_game_exe;
// The demo store's pictures, drawn at build time.
extern const char* const demo_art_dir;
// The checkout's tests/data and its root.
extern const char* const test_data_dir;
extern const char* const source_dir;

}  // namespace halvenport::test::build
