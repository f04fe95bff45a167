// The library controller while its tasks wait for their turn or a slow disk holds every writer: a click
// shows its answer at once, and what the card says of the files on disk is true when it says it.
#include "held_threads.hpp"
#include "library_fixture.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvenport::test;

// Few enough threads that a test can hold them all.
constexpr unsigned kWorkerThreads = 2;
constexpr unsigned kBlockingThreads = 8;

class LibraryOnASlowDisk : public LibraryFixture {
protected:
    LibraryOnASlowDisk()
        : LibraryFixture({.worker_threads = kWorkerThreads, .max_blocking_threads = kBlockingThreads}) {}

    // Starts the game's download with the reply of its files' object held before its head (so no writer
    // waits for its bytes), and waits until the run has made its staging and asks for that object.
    void start_download_with_its_object_held(const halvenport::testing::ReplyHold& held) {
        const std::string object = "/cdn/" + object_of("data/world.pak");
        halvenport::testing::ScriptedReply reply{
            .status = 200, .body = *backend.object(object), .content_type = "application/octet-stream"};
        reply.hold = held;
        backend.route("GET", object, reply);
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] { return held.waiting() == 1; })) << status();
        ASSERT_TRUE(fs::exists(staging()));
    }

    // Waits for the install to end, expects it installed with no staging left, and uninstalls it again so
    // that the next case installs from nothing.
    void expect_installed_then_uninstall() {
        ASSERT_TRUE(wait_for([&] {
            return status() == "Jogo atualizado com sucesso!" || status() == "Download interrompido";
        })) << status();
        EXPECT_EQ(status(), "Jogo atualizado com sucesso!") << win().library().status_detail_text().toStdString();
        EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
        EXPECT_FALSE(fs::exists(staging()));
        win().library().uninstall_game();
        ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    }
};

// INSTALAR shows the start at once and makes no folder: the install task makes them once it has its turn,
// so with every task held none exists, and once they go on the install completes.
TEST_F(LibraryOnASlowDisk, AnInstallShowsItsStartAtOnceAndLeavesItsFoldersToTheInstallTask) {
    HeldThreads tasks(runtime, HeldThreads::Where::Workers, kWorkerThreads);
    ASSERT_TRUE(tasks.all_held());
    win().library().run_game_action();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_EQ(win().library().status_detail_text(), "Preparando arquivos no staging...");
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_TRUE(win().downloads().download_active());
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(fs::exists(staging()));

    tasks.open();
    ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
}

// A cancel with the writers held: the download stops showing at once and INSTALAR is offered, but the
// card says the temporary files are gone only once they are. An INSTALAR pressed before that shows its
// start at once and runs once the clean-up is over, which then leaves the new run's card alone.
TEST_F(LibraryOnASlowDisk, ACancelSaysTheFilesAreGoneOnlyOnceTheyAreAndAnInstallMeanwhileWaitsForIt) {
    struct Case {
        const char* name;
        bool paused_first;       // the run has stopped before the cancel: the cancel's own clean-up removes
        bool install_meanwhile;  // INSTALAR pressed while the clean-up waits for the writers
        const char* detail;      // the second line once the staging is gone
    };
    const Case cases[] = {
        {"running", false, false, "Arquivos temporários excluídos."},
        {"paused", true, false, "Arquivos temporários excluídos do disco."},
        {"running, installed again meanwhile", false, true, nullptr},
        {"paused, installed again meanwhile", true, true, nullptr},
    };
    // Each status line the card shows, with whether the staging was on disk when it did.
    std::vector<std::pair<std::string, bool>> shown;
    const QObject watching;  // ends the connection with the test's body
    QObject::connect(&win().library(), &lib::LibraryState::status_text_changed, &watching,
                     [&] { shown.emplace_back(status(), fs::exists(staging())); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const halvenport::testing::ReplyHold object_hold;
        ASSERT_NO_FATAL_FAILURE(start_download_with_its_object_held(object_hold));
        if (c.paused_first) {
            win().downloads().pause_resume_download();
            ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
        }
        shown.clear();
        // The run's unpacking thread still waits for the object's bytes; it is held once it lets go.
        HeldThreads writers(runtime, HeldThreads::Where::BlockingPool, kBlockingThreads);

        win().downloads().cancel_download();
        EXPECT_FALSE(win().downloads().download_active());
        EXPECT_FALSE(win().downloads().download_paused());
        EXPECT_FALSE(win().downloads().show_download_progress());
        EXPECT_EQ(win().library().selected_game_action(), "download");
        EXPECT_EQ(label(), "INSTALAR");
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_TRUE(fs::exists(staging()));
        EXPECT_NE(status(), "Download cancelado");
        EXPECT_FALSE(win().library().status_detail_text().startsWith("Arquivos temporários excluídos"))
            << win().library().status_detail_text().toStdString();

        if (c.install_meanwhile) {
            object_hold.release();
            win().library().run_game_action();
            EXPECT_EQ(status(), "Iniciando download...");
            EXPECT_EQ(win().library().status_detail_text(), "Preparando arquivos no staging...");
            EXPECT_EQ(label(), "PAUSAR");
            EXPECT_TRUE(win().downloads().download_active());
            writers.open();
            ASSERT_NO_FATAL_FAILURE(expect_installed_then_uninstall());
        } else {
            writers.open();
            ASSERT_TRUE(wait_for([&] { return status() == "Download cancelado"; })) << status();
            EXPECT_EQ(win().library().status_detail_text(), c.detail);
            EXPECT_EQ(label(), "INSTALAR");
            EXPECT_FALSE(fs::exists(staging()));
        }
        object_hold.release();
        for (const auto& [line, staged] : shown)
            EXPECT_FALSE(line == "Download cancelado" && staged) << "said while the staging was still on disk";
    }
}

// RETOMAR pressed while the paused run is still stopping shows the download going on at once, from either
// button; the new run waits for the paused one to stop and then completes, and the pause never shows again.
TEST_F(LibraryOnASlowDisk, AResumeWhileThePauseSettlesShowsAtOnceAndIsCarriedOut) {
    struct Case {
        const char* name;
        bool from_card;  // the card's RETOMAR, else the downloads page's
    };
    const Case cases[] = {{"downloads page", false}, {"card", true}};
    std::vector<std::string> shown;
    const QObject watching;  // ends the connection with the test's body
    QObject::connect(&win().library(), &lib::LibraryState::status_text_changed, &watching,
                     [&] { shown.push_back(status()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const halvenport::testing::ReplyHold object_hold;
        ASSERT_NO_FATAL_FAILURE(start_download_with_its_object_held(object_hold));
        {
            // The paused run cannot stop while every task thread is held.
            HeldThreads tasks(runtime, HeldThreads::Where::Workers, kWorkerThreads);
            ASSERT_TRUE(tasks.all_held());
            win().downloads().pause_resume_download();
            EXPECT_EQ(status(), "Download pausado");
            EXPECT_EQ(label(), "RETOMAR");
            shown.clear();
            if (c.from_card)
                win().library().run_game_action();
            else
                win().downloads().pause_resume_download();
            EXPECT_EQ(status(), "Iniciando download...");
            EXPECT_EQ(label(), "PAUSAR");
            EXPECT_TRUE(win().downloads().download_active());
            EXPECT_FALSE(win().downloads().download_paused());
            ASSERT_TRUE(run_posted_jobs());
            EXPECT_EQ(status(), "Iniciando download...");
            object_hold.release();
        }
        ASSERT_NO_FATAL_FAILURE(expect_installed_then_uninstall());
        EXPECT_EQ(std::ranges::count(shown, std::string("Download pausado")), 0);
    }
}

// A list saying the game is no longer owned that comes while the download puts its files in place drops
// nothing: the run installs the game whatever it is told, so nothing says its files were deleted, and the
// card shows the installed game.
TEST_F(LibraryOnASlowDisk, AListThatComesWhileTheFilesArePutInPlaceDropsNothing) {
    context.sessions->replace(context.new_session({backend.base_url(), "", "u-1"}));
    const halvenport::testing::ReplyHold object_hold;
    ASSERT_NO_FATAL_FAILURE(start_download_with_its_object_held(object_hold));
    // The run's last step waits for a free writer once the unpacking thread has let go.
    HeldThreads writers(runtime, HeldThreads::Where::BlockingPool, kBlockingThreads);
    object_hold.release();
    ASSERT_TRUE(wait_for([&] { return status() == "Gravando no disco..."; })) << status();
    const std::size_t toasts_before = toasts.size();

    halvenport::testing::fetch_into_record(context.config, [](hc::state::config::LauncherConfig& state) {
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam"};
    });
    services.library->build_library_model();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(win().downloads().download_pending());
    EXPECT_EQ(toasts.size(), toasts_before);

    writers.open();
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_EQ(toasts.size(), toasts_before) << "nothing was deleted";
    EXPECT_NE(status(), "Download cancelado");
}

}  // namespace
