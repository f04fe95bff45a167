// Moving an installed game to another library folder through the move dialog, with the real content engine
// and the real configuration file over a disk the test can make fail.
#include "library_fixture.hpp"
#include "record_edit.hpp"

#include "core/content/library.hpp"
#include "core/state/config.hpp"
#include "library/library_state.hpp"

#include <system_error>

namespace {

using namespace halvenport::test;

class LibraryMove : public LibraryFixture {
protected:
    // The game installed in the default folder, a second library folder, and the file on disk holding both.
    void SetUp() override {
        LibraryFixture::SetUp();
        if (HasFatalFailure()) return;
        install();
        fs::create_directories(second);
        halvenport::testing::change_record(
            context.config, [&](hc::state::config::LauncherConfig& state) { state.path_override = file; });
        // Added as the settings add a folder, so the file is written with it.
        hc::state::LibrarySettingsWriter(context.config).change([&](hc::state::config::LauncherConfig& state) {
            state.library_folders = {{library(), "Principal", true}, {second, "Outra", false}};
        });
        ASSERT_TRUE(settle_config());
        ASSERT_EQ(stored().library_folders.size(), 2u);
    }

    // Moves the game to the second folder and returns the toast that tells how it went.
    halvenport::ui::Toast move() {
        toasts.clear();
        win().library().open_move_install(QString::fromLatin1(kGame));
        win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second.string()));
        EXPECT_TRUE(wait_for([&] { return !win().library().move_in_progress() && !toasts.empty(); }));
        EXPECT_EQ(toasts.size(), 1u);
        return toasts.empty() ? halvenport::ui::Toast{} : toasts.back();
    }
    hc::state::config::LauncherConfig stored() {
        auto parsed = hc::state::config::parse_config(read_text(file));
        EXPECT_TRUE(parsed.has_value());
        return parsed.value_or(hc::state::config::LauncherConfig{});
    }

    const fs::path second = root / "second";
    const fs::path file = root / "saved" / "config.json";
};

// With the configuration's folder read-only, the record of the new place cannot be written: the move
// fails with the system's words, the game stays whole where it was and stays recorded there, in memory and
// on disk, and the copy is gone. Once the file can be written again the same move goes through.
TEST_F(LibraryMove, AMoveWhoseNewPlaceCannotBeSavedFailsAndLeavesTheGameWhereItWas) {
    const std::string world = read_file_bytes(root / "src" / "data" / "world.pak");
    disk.fail_with(hc::state::config::SaveError{std::make_error_code(std::errc::read_only_file_system),
                                                "Read-only file system (os error 30)"});
    const halvenport::ui::Toast failed = move();
    EXPECT_EQ(failed.title, "Falha ao Mover Jogo");
    EXPECT_EQ(failed.message, "Read-only file system (os error 30)");
    EXPECT_FALSE(win().library().move_install_open());

    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");
    EXPECT_EQ(read_file_bytes(game_dir() / "data" / "world.pak"), world);
    EXPECT_EQ(read_file_bytes(game_dir() / "emberfold.x86_64"), read_file_bytes(root / "src" / "emberfold.x86_64"));
    EXPECT_TRUE(hc::content::read_installed_marker(game_dir()).has_value());
    EXPECT_FALSE(fs::exists(second / kGame));
    EXPECT_FALSE(fs::exists(hc::content::move_journal_path(second, kGame)));
    const auto in_memory = context.config->copy();
    EXPECT_FALSE(in_memory.game_locations.contains(kGame));
    EXPECT_EQ(hc::content::game_install_dir(in_memory, kGame), game_dir());
    EXPECT_EQ(hc::content::game_install_dir(stored(), kGame), game_dir());
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->moving_game().has_value(); }));

    disk.fail_with(std::nullopt);
    const halvenport::ui::Toast moved = move();
    EXPECT_EQ(moved.title, "Jogo Movido com Sucesso");
    EXPECT_EQ(read_file_bytes(second / kGame / "data" / "world.pak"), world);
    EXPECT_FALSE(fs::exists(game_dir()));
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(stored().game_locations.at(kGame), second);
}

// A move under way when the quit is asked for ends at the request, not once the event loop has stopped:
// the game stays whole where it was and recorded there, and the copy and its journal go.
TEST_F(LibraryMove, AMoveDuringAQuitEndsAtTheQuitsRequestAndLeavesTheGameWhereItWas) {
    const std::string world = read_file_bytes(root / "src" / "data" / "world.pak");
    runtime.request_quit();
    const halvenport::ui::Toast stopped = move();
    EXPECT_EQ(stopped.title, "Falha ao Mover Jogo");
    EXPECT_EQ(stopped.message, std::make_error_code(std::errc::operation_canceled).message());
    EXPECT_EQ(read_file_bytes(game_dir() / "data" / "world.pak"), world);
    EXPECT_TRUE(hc::content::read_installed_marker(game_dir()).has_value());
    EXPECT_FALSE(fs::exists(second / kGame));
    EXPECT_FALSE(fs::exists(hc::content::move_journal_path(second, kGame)));
    EXPECT_EQ(hc::content::game_install_dir(context.config->copy(), kGame), game_dir());
}

// The folder that holds the game is not offered, and a request to move there anyway (a click on a row
// the dialog showed before the rows changed) is refused: no toast says a move happened, and nothing
// moves, in memory or on disk.
TEST_F(LibraryMove, AMoveToTheFolderTheGameIsInIsNotOfferedAndReportsNoSuccess) {
    services.library->refresh_library_folder_models();
    win().library().open_move_install(QString::fromLatin1(kGame));
    ASSERT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 2; }));
    const auto offered = win().library().move_destination_rows().rows();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].path.toStdString(), second.string());

    const auto before = stored();
    const std::string world = read_file_bytes(game_dir() / "data" / "world.pak");
    for (const fs::path& same : {library(), library() / ""}) {
        SCOPED_TRACE(same);
        toasts.clear();
        win().library().open_move_install(QString::fromLatin1(kGame));
        win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(same.string()));
        ASSERT_TRUE(wait_for([&] { return !win().library().move_in_progress() && !toasts.empty(); }));
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].kind, "error");
        EXPECT_EQ(toasts[0].title, "Falha ao Mover Jogo");
        EXPECT_EQ(toasts[0].message, hc::content::kAlreadyInFolderText);
    }
    EXPECT_EQ(read_file_bytes(game_dir() / "data" / "world.pak"), world);
    EXPECT_FALSE(fs::exists(second / kGame));
    EXPECT_FALSE(context.config->copy().game_locations.contains(kGame));
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(stored().game_locations, before.game_locations);
}

}  // namespace
