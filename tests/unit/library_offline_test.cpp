// The library without the server: every owned game installed here is listed and plays, also one the
// catalogue kept from the last start names and the built-in one does not, and one no catalogue names;
// once the server answers the stored session, the library is brought up to date by itself; and with a
// server that accepts and never answers, a press on an installed game's JOGAR starts it.
#include "library_fixture.hpp"
#include "noted_reports.hpp"

#include "api/client_factory.hpp"
#include "api/records/catalog.hpp"
#include "app/session_tasks.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/safe_paths.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/catalogue.hpp"
#include "launcher/session_reports.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace halvenport::test;
using halvenport::testing::NotedReports;

constexpr char kConnectionFailed[] = "Falha na conexão com o servidor";

// A game installed here by an earlier launcher: its marker, its program and the manifest copy that names it.
void install_by_hand(const fs::path& dir, const std::string& id, const std::string& name) {
    write_file_bytes(dir / "run.sh", "#!/bin/sh\n");
    write_file_bytes(dir / std::string(hc::content::kInstalledMarkerName),
                     R"({"version": "1.0.0", "exec_linux": "run.sh"})");
    write_file_bytes(dir / std::string(hc::content::kManifestCopyName),
                     R"({"game_id": ")" + id + R"(", "name": ")" + name +
                         R"(", "version": "1.0.0", "exec_linux": "run.sh",
                            "chunking": {"scheme": "fastcdc", "min_size": 16384, "avg_size": 65536,
                                         "max_size": 262144},
                            "files": []})");
}

halvenport::api::GameEntry lanterns_entry() {
    halvenport::api::GameEntry entry;
    entry.id = "lanterns";
    entry.app_id = 1003;
    entry.name = "Lanterns";
    entry.description = "Acenda o caminho.";
    entry.platforms["linux"] = {"lanterns/manifest-linux.json"};
    return entry;
}

class LibraryWithoutTheServer : public LibraryFixture {
protected:
    bool lists(const std::string& id, const std::string& title) {
        const auto& rows = win().library().library_games().rows();
        return std::ranges::any_of(rows, [&](const lib::LibraryGameItem& row) {
            return row.id.toStdString() == id && row.title.toStdString() == title && row.installed;
        });
    }
    bool lists(const std::string& id) {
        const auto& rows = win().library().library_games().rows();
        return std::ranges::any_of(rows, [&](const lib::LibraryGameItem& row) { return row.id.toStdString() == id; });
    }

    // The stored session checked against the backend as a start does, asked again soon after each failure.
    std::shared_ptr<NotedReports> restore_stored_session() {
        for (auto* client : {&context.api_main, &context.api_account, &context.api_social, &context.api_short})
            *client = halvenport::api::new_api_client(backend.base_url());
        services.account->apply_user_to_main_window = [](const hc::state::config::LauncherConfig&, bool, bool) {};
        services.inbox->load_inbox = [] {};
        services.social->spawn_friends_refresh = [] {};
        const auto session = context.new_session({backend.base_url(), demo.token, "u-1"});
        context.sessions->replace(session);
        auto reports =
            std::make_shared<NotedReports>(halvenport::launcher::make_session_reports(win(), services, nullptr));
        halvenport::app::SessionTaskLinks links = context.session_tasks();
        links.recheck_first = std::chrono::milliseconds(100);
        links.recheck_longest = std::chrono::milliseconds(400);
        halvenport::app::spawn_session_restore_task(links, reports, session);
        return reports;
    }
};

struct InstalledGame {
    const char* name;
    const char* id;
    const char* title;
};
void PrintTo(const InstalledGame& game, std::ostream* out) {
    *out << game.name;
}

// A start with the server gone: the catalogue kept from the last start names Lanterns (the built-in one
// does not), and Old Harbor is in no catalogue at all; both are owned and installed, and a launch request
// for either starts it.
class AStartWithoutTheServer : public LibraryWithoutTheServer, public ::testing::WithParamInterface<InstalledGame> {
protected:
    AStartWithoutTheServer() {
        owned_at_start = {kGame, "lanterns", "old-harbor"};
        launch_game = GetParam().id;
        const fs::path kept = hc::state::catalogue_kept_beside(root / "config.json");
        {
            std::vector<halvenport::api::GameEntry> games = halvenport::api::builtin_catalog().games;
            games.push_back(lanterns_entry());
            const hc::state::Catalogue last(std::move(games), kept);
            EXPECT_TRUE(last.keep().has_value());
        }
        context.catalogue = hc::state::catalogue_at_start(kept);
        install_by_hand(library() / "lanterns", "lanterns", "Lanterns");
        install_by_hand(library() / "old-harbor", "old-harbor", "Old Harbor");
        before_catalogue = [this] { backend.cut_every_reply(true); };
    }
};

TEST_P(AStartWithoutTheServer, ListsAndLaunchesTheInstalledGame) {
    const std::string id = GetParam().id;
    ASSERT_TRUE(wait_for([&] { return lists(id, GetParam().title); })) << status();
    EXPECT_TRUE(lists("lanterns", "Lanterns"));
    EXPECT_TRUE(lists("old-harbor", "Old Harbor"));

    // What the launch request's delayed action does.
    services.library->run_launch_request(id);
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); })) << status();
    EXPECT_EQ(launches.front().game_id, id);
    EXPECT_EQ(launches.front().game_name, GetParam().title);
    EXPECT_EQ(launches.front().exec, "run.sh");
}

INSTANTIATE_TEST_SUITE_P(Games, AStartWithoutTheServer,
                         ::testing::Values(InstalledGame{"NamedByTheKeptCatalogue", "lanterns", "Lanterns"},
                                           InstalledGame{"NamedByNoCatalogue", "old-harbor", "Old Harbor"}),
                         [](const ::testing::TestParamInfo<InstalledGame>& param) {
                             return std::string(param.param.name);
                         });

// The library's own refresh keeps what it fetched.
class KeptCatalogue : public LibraryFixture {
protected:
    KeptCatalogue() {
        context.catalogue = hc::state::catalogue_at_start(hc::state::catalogue_kept_beside(root / "config.json"));
    }
};

TEST_F(KeptCatalogue, EachFetchThatReadsReplacesTheKeptCatalogue) {
    const auto kept = [&] {
        return hc::state::read_kept_catalogue(hc::state::catalogue_kept_beside(root / "config.json"));
    };
    ASSERT_TRUE(wait_for([&] { return kept() && *kept() == context.catalogue->games(); }));
    EXPECT_TRUE(std::ranges::any_of(*kept(), [](const auto& game) { return game.id == "lanterns"; }));
}

// A start while the server is down, then the server back: once it accepts the stored session, the
// catalogue is fetched again and the library lists every owned game, and the card that could not be
// checked is checked again, without a click.
class TheServerBack : public LibraryWithoutTheServer {
protected:
    TheServerBack() {
        owned_at_start = {kGame, "lanterns"};
        launch_game.reset();
        saved_game = kGame;
        context.catalogue->replace(halvenport::api::builtin_catalog().games);
        before_catalogue = [this] {
            // The signed-in session's content route points at the manifest the fixture publishes.
            const std::string base = backend.base_url() + "/cdn/emberfold/manifest-linux.json";
            backend.route("GET", "/api/content/1002/linux/manifest",
                          [base](const halvenport::testing::RecordedRequest&) {
                              return halvenport::testing::json_reply(
                                  200, nlohmann::json{{"manifest_url", base}, {"signature_url", base + ".sig"}}.dump());
                          });
            backend.cut_every_reply(true);
            reports = restore_stored_session();
        };
    }
    std::shared_ptr<NotedReports> reports;
};

TEST_F(TheServerBack, MakesTheLibraryWholeByItself) {
    ASSERT_TRUE(wait_for([&] { return reports->unchecked > 0 && status() == kConnectionFailed; })) << status();
    EXPECT_FALSE(lists("lanterns")) << "no catalogue read names it yet";

    backend.cut_every_reply(false);
    ASSERT_TRUE(wait_for([&] { return reports->restored > 0; }));
    ASSERT_TRUE(wait_for([&] { return lists("lanterns") && status() == "3 arquivos pendentes para download"; }))
        << status();
}

// The same with Emberfold's partial download in staging, left by an earlier run, while Lanterns (which the
// kept catalogue names) is the selected game: the partial download, which could not be checked without the
// server, is listed once the server is back.
class TheServerBackWithAPartialDownload : public TheServerBack {
protected:
    TheServerBackWithAPartialDownload() {
        saved_game = "lanterns";
        context.catalogue->replace({halvenport::api::builtin_catalog().games.back(), lanterns_entry()});
    }
    void SetUp() override {
        write_file_bytes(staging() / "complete" / "README.txt", "Emberfold\n");
        TheServerBack::SetUp();
    }
};

TEST_F(TheServerBackWithAPartialDownload, ListsItByItself) {
    ASSERT_TRUE(wait_for([&] { return reports->unchecked > 0; }));
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(win().downloads().download_paused()) << "not checked without the server";

    backend.cut_every_reply(false);
    ASSERT_TRUE(wait_for([&] { return reports->restored > 0; }));
    ASSERT_TRUE(wait_for([&] { return win().downloads().download_paused(); })) << status();
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_EQ(win().library().selected_game_id(), "lanterns");
}

struct StallCase {
    const char* name;
    bool offline_chosen;
    // A check found one of its files damaged: it waits for a repair, and JOGAR plays nothing meanwhile.
    bool damaged = false;
};
void PrintTo(const StallCase& stall, std::ostream* out) {
    *out << stall.name;
}

// A server that accepts every request and never answers, with Lanterns installed and selected: JOGAR
// starts it, with "Ficar Offline" chosen at once, without it once the server is known out of reach.
class AServerThatNeverAnswers : public LibraryWithoutTheServer, public ::testing::WithParamInterface<StallCase> {
protected:
    AServerThatNeverAnswers() {
        owned_at_start = {kGame, "lanterns"};
        launch_game.reset();
        saved_game = "lanterns";
        context.catalogue->replace({halvenport::api::builtin_catalog().games.back(), lanterns_entry()});
        install_by_hand(library() / "lanterns", "lanterns", "Lanterns");
        if (GetParam().damaged) {
            EXPECT_TRUE(hc::content::write_damage_record(library() / "lanterns", {"run.sh"}).has_value());
        }
        before_catalogue = [this] {
            if (GetParam().offline_chosen)
                halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& config) {
                    hc::state::config::account_settings_for(config, "u-1")->offline_mode = true;
                });
            backend.hold_replies([](const halvenport::testing::RecordedRequest&) { return true; }, hold);
            // The start lists what this computer holds at once, and JOGAR is pressed in its first moment,
            // while nothing has answered.
            services.library->build_library_model();
            win().library().run_game_action();
        };
    }
    void TearDown() override {
        hold.release();
        LibraryWithoutTheServer::TearDown();
    }
    halvenport::testing::ReplyHold hold;
};

TEST_P(AServerThatNeverAnswers, JogarStartsTheInstalledGame) {
    if (GetParam().damaged) {
        // The check gives up on the silent server; the card offers the repair, and nothing was started.
        ASSERT_TRUE(wait_for([&] { return label() == "TENTAR NOVAMENTE"; })) << status();
        EXPECT_TRUE(launches.empty());
        return;
    }
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); })) << status();
    EXPECT_EQ(launches.front().game_id, "lanterns");
    EXPECT_EQ(launches.size(), 1u) << "the press plays once";
}

INSTANTIATE_TEST_SUITE_P(Choices, AServerThatNeverAnswers,
                         ::testing::Values(StallCase{"Online", false}, StallCase{"OfflineChosen", true},
                                           StallCase{"DamagedOfflineChosen", true, true}),
                         [](const ::testing::TestParamInfo<StallCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
