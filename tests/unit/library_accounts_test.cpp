// What demo started on a game both accounts own, with the backend's answer held, then a switch to amiga or a
// sign-out: the card, its check, a press kept for when the check answers and a queued download are demo's
// alone. After the switch no request goes out with demo's token, amiga's card shows her own state, and
// nothing starts for her or for nobody.
#include "library_fixture.hpp"
#include "record_edit.hpp"

#include "core/content/installer.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvenport::test;
namespace testing_support = halvenport::testing;

constexpr char kAmigaToken[] = "amiga-token";

// What demo does before the switch.
enum class Before {
    QueuedDownload,      // INSTALAR: the download runs (its world file stalls), then is set aside
    InstallDuringCheck,  // INSTALAR while "Buscando atualizações..." (the manifest's answer held)
    PlayDuringCheck,     // JOGAR on the installed game while its check is held
};
enum class Leave { SwitchToAmiga, SignOut };

struct Flow {
    const char* name;
    Before before;
    Leave leave;
};

class LibraryAccounts : public LibraryFixture, public ::testing::WithParamInterface<Flow> {
protected:
    LibraryAccounts() {
        // Signed in with a token, so the game's content comes through the content routes, which carry it.
        owned_at_start = {"the-gloam", kGame};
        before_catalogue = [this] { serve_content_routes(); };
    }

    void SetUp() override {
        demo_token = "demo-token";
        signed_in_token = demo_token;
        LibraryFixture::SetUp();
    }

    // The content routes of the game's app id: the manifest's address (held while `held` is set) and the
    // objects' addresses, under the storage the fixture publishes to.
    void serve_content_routes() {
        const std::string base = backend.base_url() + "/cdn/";
        backend.route("GET", "/api/content/1002/linux/manifest", [this, base](const testing_support::RecordedRequest&) {
            auto reply = testing_support::json_reply(
                200, nlohmann::json{{"manifest_url", base + "emberfold/manifest-linux.json"},
                                    {"signature_url", base + "emberfold/manifest-linux.json.sig"}}
                         .dump());
            const std::lock_guard lock(hold_mutex);
            if (held) reply.hold = *held;
            return reply;
        });
        backend.route("POST", "/api/content/1002/linux/urls", [base](const testing_support::RecordedRequest& request) {
            const auto asked = nlohmann::json::parse(request.body, nullptr, false);
            nlohmann::json urls = nlohmann::json::object();
            if (asked.is_object() && asked.contains("paths"))
                for (const auto& path : asked["paths"])
                    if (path.is_string()) urls[path.get<std::string>()] = base + path.get<std::string>();
            return testing_support::json_reply(200, nlohmann::json{{"urls", urls}, {"expires_in", 3600}}.dump());
        });
    }

    testing_support::ReplyHold hold_manifest() {
        const std::lock_guard lock(hold_mutex);
        held.emplace();
        return *held;
    }
    void release_manifest() {
        const std::lock_guard lock(hold_mutex);
        if (held) held->release();
        held.reset();
    }

    // The account signed in becomes `id`, who owns the test's two games, with a session of its own.
    void sign_in_as(const char* id, const char* name, const std::string& token) {
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
            halvenport::api::AuthUserInfo user;
            user.id = id;
            user.username = name;
            user.owned_game_ids = std::vector<std::string>{"the-gloam", kGame};
            state.auth_user = user;
        });
        context.sessions->replace(context.new_session({backend.base_url(), token, id}));
        services.library->build_library_model();
    }
    bool staged_anything() const {
        std::error_code error;
        for (fs::recursive_directory_iterator it(staging(), error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) return true;
        return false;
    }

    void leave(Leave how) {
        switch_at = backend.requests().size();
        if (how == Leave::SignOut) {
            halvenport::testing::change_record(
                context.config, [](hc::state::config::LauncherConfig& state) { state.auth_user.reset(); });
            context.sessions->clear();
            note_on_its_way();
            return;
        }
        halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& state) {
            halvenport::api::AuthUserInfo amiga;
            amiga.id = "u-2";
            amiga.username = "amiga";
            amiga.owned_game_ids = std::vector<std::string>{"the-gloam", kGame};
            state.auth_user = amiga;
        });
        context.sessions->replace(context.new_session({backend.base_url(), kAmigaToken, "u-2"}));
        note_on_its_way();
        services.library->build_library_model();
    }
    // What demo's clients had on its way when his session ended may reach the server after the switch;
    // nothing more may (a held manifest reply was recorded before it).
    void note_on_its_way() {
        const std::lock_guard lock(hold_mutex);
        const std::size_t in_flight = context.transfers_in_flight();
        on_its_way = in_flight - std::min(in_flight, held ? held->waiting() : std::size_t{0});
    }

    // The requests made since the switch that carry `token`.
    std::vector<std::string> sent_since_switch_with(const std::string& token) {
        std::vector<std::string> found;
        const auto requests = backend.requests();
        for (std::size_t i = switch_at; i < requests.size(); ++i)
            if (requests[i].header("authorization") == "Bearer " + token)
                found.push_back(requests[i].method + " " + requests[i].path);
        return found;
    }
    // The download address requests made since the switch, by anyone or with `token`.
    std::size_t urls_posted_since_switch(const std::string& token = {}) {
        std::size_t count = 0;
        const auto requests = backend.requests();
        for (std::size_t i = switch_at; i < requests.size(); ++i)
            if (requests[i].path == "/api/content/1002/linux/urls" &&
                (token.empty() || requests[i].header("authorization") == "Bearer " + token))
                ++count;
        return count;
    }

    std::string demo_token;
    std::mutex hold_mutex;
    std::optional<testing_support::ReplyHold> held;
    std::size_t switch_at = 0;
    std::size_t on_its_way = 0;
};

TEST_P(LibraryAccounts, NothingOfDemosCardActsForTheNextAccount) {
    const Flow flow = GetParam();
    const LogCapture logs;
    ASSERT_EQ(status(), "3 arquivos pendentes para download");
    ASSERT_FALSE(backend.requests_to("/api/content/1002/linux/manifest").empty()) << "the signed source is used";

    switch (flow.before) {
        case Before::QueuedDownload:
            publish({.stall = true});
            win().library().run_game_action();
            ASSERT_TRUE(wait_for([&] { return status().starts_with("Baixando ["); })) << status();
            break;
        case Before::InstallDuringCheck:
        case Before::PlayDuringCheck: {
            if (flow.before == Before::PlayDuringCheck) install();
            // Another game and back: the card is checked again, and the check waits for the manifest's answer.
            win().library().select_game(QStringLiteral("the-gloam"));
            ASSERT_TRUE(run_posted_jobs());
            const auto hold = hold_manifest();
            win().library().select_game(QString::fromLatin1(kGame));
            ASSERT_EQ(status(), "Buscando atualizações...");
            ASSERT_TRUE(wait_for([&] { return hold.waiting() >= 1; }));
            win().library().run_game_action();  // kept for when the check answers
            break;
        }
    }

    const std::size_t dropped = logs.count("Check answer dropped");
    leave(flow.leave);
    release_manifest();
    // Demo's check has answered (and, its card gone, was dropped) before anything is looked at.
    if (flow.before != Before::QueuedDownload) {
        ASSERT_TRUE(wait_for([&] { return logs.count("Check answer dropped") > dropped; }));
    }
    ASSERT_TRUE(run_posted_jobs());
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));

    EXPECT_TRUE(launches.empty()) << "a press of demo's started a game for the next account";
    EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    // Only a download of demo's that was already asking for its addresses when he left may still be heard.
    EXPECT_LE(urls_posted_since_switch(demo_token), on_its_way) << "a download of demo's started after he left";
    EXPECT_EQ(urls_posted_since_switch(), urls_posted_since_switch(demo_token))
        << "a download started for the next account";
    if (flow.leave == Leave::SwitchToAmiga) {
        // Her card is her own: checked for her, never demo's queue.
        ASSERT_TRUE(wait_for([&] { return status() != "Buscando atualizações..."; })) << status();
        EXPECT_NE(status(), "Na fila de download");
        // Her own press starts her own download, signed with her session.
        if (flow.before != Before::PlayDuringCheck) {
            publish();
            win().library().run_game_action();
            ASSERT_TRUE(wait_for([&] { return urls_posted_since_switch() > 0; })) << status();
            ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
            EXPECT_FALSE(sent_since_switch_with(kAmigaToken).empty());
        }
    }
    const auto late = sent_since_switch_with(demo_token);
    EXPECT_LE(late.size(), on_its_way) << ::testing::PrintToString(late)
                                       << " went with demo's token after he left, beyond the " << on_its_way
                                       << " on their way then";
}

// Demo's download, set aside when he left, is his alone: amiga sees no paused download of hers, and her
// cancel never deletes what he staged; her own install may start from those files, and once it has installed
// the game demo has nothing left to fetch.
TEST_F(LibraryAccounts, ADownloadSetAsideForItsAccountIsNeitherListedNorDeletedForTheNext) {
    // The object holding the world file stalls one byte short of its end, with the rest staged.
    std::uint64_t object = 0;
    for (const auto& file : publication.manifest.files)
        if (file.path == "data/world.pak") object = file.object_size;
    ASSERT_GT(object, 1000u);
    publish({.stall_after = object - 1});
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return status().starts_with("Baixando [") && staged_anything(); })) << status();

    leave(Leave::SwitchToAmiga);
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    // Her card is looked at again once his run has stopped, with his files in the staging.
    win().library().select_game(QStringLiteral("the-gloam"));
    ASSERT_TRUE(run_posted_jobs());
    win().library().select_game(QString::fromLatin1(kGame));
    ASSERT_TRUE(wait_for([&] { return status() != "Buscando atualizações..."; })) << status();
    ASSERT_TRUE(run_posted_jobs());
    const auto& downloads = win().downloads();
    EXPECT_EQ(label(), "INSTALAR") << status();
    EXPECT_FALSE(downloads.download_pending()) << "demo's download in amiga's bottom bar";
    EXPECT_EQ(downloads.download_queue_count(), 0);
    EXPECT_FALSE(win().library().selected_game_has_download());
    // Her CANCELAR reaches nothing of his.
    win().downloads().cancel_game_download(QString::fromLatin1(kGame));
    win().downloads().cancel_download();
    ASSERT_TRUE(run_posted_jobs());
    drain();
    EXPECT_TRUE(staged_anything()) << "amiga's cancel deleted demo's staged files";

    // Back, demo has his download again, going on from his staged files; he pauses it.
    sign_in_as("u-1", "demo", demo_token);
    ASSERT_TRUE(wait_for([&] { return downloads.download_pending() && status().starts_with("Baixando ["); }))
        << "demo's download did not come back to him: " << status();
    EXPECT_TRUE(staged_anything());
    win().downloads().pause_resume_download();
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    ASSERT_TRUE(downloads.download_paused());

    // Amiga installs the game herself, from where the staging is.
    sign_in_as("u-2", "amiga", kAmigaToken);
    ASSERT_TRUE(wait_for([&] { return label() == "INSTALAR"; })) << status();
    publish();
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();

    sign_in_as("u-1", "demo", demo_token);
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(downloads.download_pending()) << "demo's download of a game installed since is still listed";
    EXPECT_EQ(downloads.download_queue_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Flows, LibraryAccounts,
    ::testing::Values(Flow{"QueuedDownloadThenSwitch", Before::QueuedDownload, Leave::SwitchToAmiga},
                      Flow{"InstallDuringCheckThenSwitch", Before::InstallDuringCheck, Leave::SwitchToAmiga},
                      Flow{"InstallDuringCheckThenSignOut", Before::InstallDuringCheck, Leave::SignOut},
                      Flow{"PlayDuringCheckThenSwitch", Before::PlayDuringCheck, Leave::SwitchToAmiga},
                      Flow{"PlayDuringCheckThenSignOut", Before::PlayDuringCheck, Leave::SignOut}),
    [](const ::testing::TestParamInfo<Flow>& flow) { return std::string(flow.param.name); });

}  // namespace
