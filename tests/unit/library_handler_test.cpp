// The library handler with the real content engine against the fake backend, driving the real main
// window off-screen.
#include "library_fixture.hpp"

namespace {

using namespace halvenport::test;

// Drives the main window through its own calls and checks, for one game, what the library card,
// the downloads view and the disk show after listing, installing, pausing, verifying, uninstalling
// and launching. The fixture's set-up has already published three files, signed in and waited for
// the card to settle, so a test starts with the game selected and not installed. Calls are made on
// the UI thread: what a press changes at once is asserted directly after it, while results that
// come back from background work are read only after wait_for has run the UI loop.
class LibraryHandler : public LibraryFixture {};

TEST_F(LibraryHandler, CatalogueRefreshListsOwnedGamesAndPreparesTheSelectedCard) {
    const auto& rows = win().library_games().rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "the-gloam");
    EXPECT_EQ(rows[0].status, "Indisponível no OS");
    EXPECT_FALSE(rows[0].available);
    EXPECT_EQ(rows[1].status, "Não instalado");
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(win().selected_game_title(), "Emberfold");
    EXPECT_EQ(win().selected_game_version(), "1.0.0");
    EXPECT_EQ(win().selected_game_action(), "download");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().status_detail_text().startsWith("Tamanho total do download: "));
}

// install() presses the same primary button and returns once the success text is shown, so the
// checks below read a settled card.
TEST_F(LibraryHandler, PrimaryButtonInstallsTheGameAndTheCardOffersPlay) {
    install();
    EXPECT_EQ(win().status_detail_text(), "Tudo pronto para jogar");
    EXPECT_EQ(win().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().selected_game_installed());
    EXPECT_FALSE(win().download_active());
    EXPECT_FALSE(win().download_pending());
    EXPECT_FALSE(win().show_download_progress());
    EXPECT_EQ(win().download_phase_text(), "Concluído");
    EXPECT_EQ(win().library_games().rows()[1].status, "Instalado");
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_FALSE(fs::exists(staging()));
    ASSERT_TRUE(hc::read_installed_marker(game_dir()).has_value());
    EXPECT_EQ(desktop_entries, (std::vector<std::string>{std::string(kGame) + " " + game_dir().string()}));

    // Play hands the game session the validated executable.
    win().run_game_action();
    // No wait is needed: on a settled card the press reaches the fixture's launch recorder before
    // it returns.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
    EXPECT_EQ(launches[0].install_dir, game_dir().string());
    EXPECT_EQ(launches[0].rich_presence, "Jogando Emberfold");
}

TEST_F(LibraryHandler, PauseResumeAndCancelAStalledDownloadRemoveTheStaging) {
    // The fault applies only to the object of data/world.pak; the other files and the manifest are
    // still served. The download therefore cannot finish on its own, and the test can pause,
    // resume and cancel it without racing its end.
    publish({.stall = true});
    win().run_game_action();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_TRUE(win().download_active());
    EXPECT_TRUE(win().show_download_progress());
    EXPECT_EQ(win().download_game_name(), "Emberfold");
    EXPECT_TRUE(lib::content_busy()) << "a running download keeps a launcher update waiting";

    win().run_game_action();  // the primary button pauses the running download
    EXPECT_EQ(status(), "Download pausado");
    EXPECT_EQ(label(), "RETOMAR");
    EXPECT_TRUE(win().download_paused());
    EXPECT_FALSE(lib::content_busy()) << "a paused download does not";
    EXPECT_FALSE(win().download_active());
    EXPECT_TRUE(win().show_download_progress());
    // The card says paused at once, but the transfer behind it ends later. Waiting for that end
    // shows that the staging outlives the pause and that the late ending does not overwrite
    // RETOMAR.
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    EXPECT_TRUE(fs::exists(staging()));
    EXPECT_EQ(label(), "RETOMAR");

    win().pause_resume_download();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_TRUE(win().download_active());
    EXPECT_FALSE(win().download_paused());
    EXPECT_TRUE(lib::content_busy());

    win().cancel_download();
    EXPECT_EQ(status(), "Download cancelado");
    EXPECT_EQ(win().status_detail_text(), "Arquivos temporários excluídos do disco.");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_FALSE(win().download_active());
    EXPECT_FALSE(win().download_paused());
    EXPECT_FALSE(win().show_download_progress());
    EXPECT_EQ(win().download_progress(), 0.0);
    // The two detail texts differ on purpose: the one ending in "do disco." appears with the
    // press, the shorter one later. Staging is looked at only after the second, since right after
    // the press files may still be there.
    ASSERT_TRUE(wait_for([&] { return win().status_detail_text() == "Arquivos temporários excluídos."; }));
    EXPECT_FALSE(fs::exists(staging()));

    // Installing afterwards starts from nothing and completes once storage answers again.
    publish();
    install();
}

TEST_F(LibraryHandler, AnotherSelectedGameKeepsItsOwnCardWhileADownloadRuns) {
    publish({.stall = true});
    win().run_game_action();
    ASSERT_TRUE(win().download_active());

    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
    EXPECT_EQ(win().selected_game_action(), "secondary");
    EXPECT_FALSE(win().selected_game_action_enabled());
    EXPECT_TRUE(win().download_active());
    EXPECT_EQ(win().download_game_name(), "Emberfold");
    // Runs the UI loop for about 200 ms (20 rounds of 10 ms), so that anything the stalled
    // download posts has a chance to land on the wrong card before the status is read again.
    drain();
    EXPECT_EQ(status(), "Versão não disponível");

    // Back on the downloading game, its download card is shown again.
    win().select_game(kGame);
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_EQ(win().selected_game_action(), "cancel");
    EXPECT_TRUE(win().show_download_progress());
}

TEST_F(LibraryHandler, DeepVerificationFindsACorruptedFileAndOffersItsDownload) {
    install();
    {
        // Opening for both reading and writing keeps the existing content; output alone would
        // truncate the file. Nine bytes change in place and the length stays the same, so a
        // comparison of sizes would not notice. The enclosing block closes the stream, which
        // flushes the bytes before the check reads them.
        std::fstream file(game_dir() / "data" / "world.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1000);
        file.write("corrupted", 9);
    }
    win().check_game_files();
    EXPECT_EQ(status(), "Iniciando verificação profunda de integridade (SHA-256)...");
    EXPECT_EQ(label(), "VERIFICANDO");
    EXPECT_FALSE(win().selected_game_action_enabled());
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().selected_game_action_enabled());

    // The status now reads as one pending file, so install() cannot be satisfied by the success
    // text of the first installation.
    install();
    EXPECT_EQ(halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak"),
              halvenport::test::read_file_bytes(root / "src" / "data" / "world.pak"));
}

TEST_F(LibraryHandler, DeepVerificationWithoutTheServerUsesTheSignedLocalCopy) {
    install();
    {
        std::fstream file(game_dir() / "data" / "world.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.write("corrupted", 9);
    }
    // Both addresses now point at a loopback port where no server is expected, so the manifest has
    // to come from the copy kept in the game's folder.
    context.app_state->with([](hc::AppState& s) {
        s.config.server_url = "http://127.0.0.1:1/cdn/";
        s.config.api_url = "http://127.0.0.1:1";
    });
    win().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();

    // A copy whose signature does not match is not trusted.
    halvenport::test::write_file_bytes(game_dir() / ".halvenport_manifest.json.sig", "not a signature");
    win().check_game_files();
    // With neither the server nor the local copy usable there is nothing to compare the files
    // with, so the check ends as a connection failure instead of a count of pending files.
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(label(), "TENTAR NOVAMENTE");
}

TEST_F(LibraryHandler, UninstallRemovesTheGameDirectoryAndRebuildsTheList) {
    install();
    win().uninstall_game();
    EXPECT_EQ(status(), "Jogo desinstalado com sucesso.");
    EXPECT_FALSE(fs::exists(game_dir()));
    EXPECT_FALSE(win().selected_game_installed());
    EXPECT_EQ(win().library_games().rows()[1].status, "Não instalado");
    EXPECT_TRUE(fs::exists(library()));
    // After the removal the card is prepared again without a click, and all three published files
    // count as pending: the program, the README and world.pak.
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
}

TEST_F(LibraryHandler, OpenFolderCreatesTheDirectoryAndHandsItToXdgOpen) {
    const fs::path bin = root / "bin";
    const fs::path record = root / "opened.txt";
    halvenport::test::write_file_bytes(bin / "xdg-open",
                                       "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The script's folder comes first so that it is found before the system's xdg-open; the rest
    // of PATH stays for other programs.
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    halvenport::test::ScopedEnv env("PATH", path.c_str());

    win().open_game_folder();
    EXPECT_TRUE(fs::is_directory(game_dir()));
    // The shell creates the file before printf fills it, so existence alone could let the test
    // read an empty record.
    ASSERT_TRUE(wait_for([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    EXPECT_EQ(halvenport::test::read_file_bytes(record), game_dir().string());
}

TEST_F(LibraryHandler, PlayAskedForDuringThePreparationLaunchesOnceItEnds) {
    install();
    // A fresh look at the card, as after a start with --launch.
    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().select_game(kGame);
    EXPECT_EQ(status(), "Buscando atualizações...");
    win().run_game_action();
    // The UI loop has not run since the game was selected, so the preparation cannot have ended
    // yet: the press must be remembered, not acted on or dropped.
    EXPECT_TRUE(launches.empty());
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); }));
    EXPECT_EQ(launches[0].game_id, kGame);
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
}

TEST_F(LibraryHandler, AnInstalledGameStaysPlayableWhenItsManifestCannotBeFetched) {
    install();
    // Replaced only after the installation, which needs the valid signature. The server still
    // answers, yet a manifest whose signature does not match is reported with the same text as a
    // lost connection.
    backend.put_object("/cdn/emberfold/manifest-linux.json.sig", "not a signature");
    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(win().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().selected_game_action_enabled());
    win().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
}

}  // namespace
