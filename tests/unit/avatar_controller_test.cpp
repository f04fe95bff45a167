// The avatar controller against the demo world, with a recording file chooser: the size limit, files
// that are not regular, the backend's answers, removal, offline mode and replies for another session.
#include "profile/avatar_controller.hpp"
#include "record_edit.hpp"

#include "account/account_record.hpp"
#include "account/account_state.hpp"
#include "account/main_window_user.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "held_threads.hpp"
#include "loopback_fixture.hpp"
#include "profile/interface/avatar_services.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "qt_wait.hpp"
#include "recording_file_chooser.hpp"
#include "recording_toasts.hpp"
#include "social/interface/social_services.hpp"
#include "test_env.hpp"
#include "ui/kept_by.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// The limit is inclusive: a file of 2 * 1024 * 1024 = 2097152 bytes is uploaded, and one of
// 2097153 is refused with a toast.
constexpr std::size_t kLimit = 2 * 1024 * 1024;
constexpr const char* kRoute = "/api/users/me/avatar";
// Bounded, so a test can hold every thread that reads a picture.
constexpr unsigned kBlockingThreads = 2;

// Gives the account page a picture to lose. Tests that later expect an empty ImageRef set this one
// first, so the comparison shows that the controller cleared it.
ui::ImageRef old_picture() {
    ui::ImageRef image;
    image.url = QStringLiteral("image://hp/old");
    image.width = 64;
    image.height = 64;
    return image;
}

// Drives the controller the way the page does, through change_avatar and remove_avatar on
// profile_page, and judges it by what it leaves behind: requests at the fake backend, the stored
// record, toasts, addresses handed to the loader and changes of the busy mark. The fixture keeps
// no pointer to the controller itself.
class AvatarController : public ::testing::Test {
protected:
    AvatarController() {
        demo = testing::install_demo_world(backend);
        context = testing::loopback_handles_over(profile_page, runtime, backend.base_url());
        context.file_chooser = chooser;
        // Stands in for the picture loader and only notes the address, so nothing is downloaded
        // and the account page gets no new picture from it. The append to loads is also the signal
        // that several tests wait for.
        avatar_services->load_user_avatar_image = [this](const std::string& url) { loads.push_back(url); };
        ui::keep_with(
            profile_page,
            profile::AvatarController::create(
                profile_page,
                {&runtime, context.sessions, context.config,
                 account::make_stored_user(core::state::AccountRecordWriter(context.config)), chooser, recorded,
                 std::make_shared<account::MainWindowSignedInUser>(account_page, avatar_services,
                                                                   std::weak_ptr<const social::SocialServices>())}));
        // The lambda takes no value from the signal and reads the mark from the page, so
        // busy_changes holds the state at each notification. An upload that starts and ends leaves
        // {true, false}.
        QObject::connect(&profile_page, &profile::ProfileState::profile_upload_busy_changed,
                         [this] { busy_changes.push_back(profile_page.profile_upload_busy()); });
        // Signs in as u-1 with the token the demo world knows. The old address differs from any
        // the backend or a scripted reply gives, so a test can tell an untouched record from an
        // updated one.
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.auth_token = demo.token;
            state.auth_user = api::AuthUserInfo{};
            state.auth_user->id = "u-1";
            state.auth_user->avatar_url = "https://old.example/avatar.png";
        });
        halvenport::testing::follow_config_session(context);
    }
    // Members are destroyed only after this body, and loads and busy_changes go before the runtime
    // does. Shutting the runtime down here keeps late work from writing into vectors that are
    // already gone.
    ~AvatarController() override { runtime.shutdown(2s); }

    // The temporary stream is closed at the end of its statement, so the bytes are on disk before
    // the path is returned. The content is only the letter p, not a real image. A second call with
    // the same name overwrites the first file, so a test that wants two files at once needs two
    // names.
    std::filesystem::path file_of(std::size_t size, const char* name = "picture.png") {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'p');
        return path;
    }
    // Needs a signed-in user, since auth_user is dereferenced unchecked; the constructor provides
    // one. A result of nullopt therefore means that the user has no stored address, not that
    // nobody is signed in.
    std::optional<std::string> stored_avatar() {
        return context.config->read(
            [](const core::state::config::LauncherConfig& state) { return state.auth_user->avatar_url; });
    }
    // Uploads and removals share one route, so they are told apart by method. The list covers the
    // whole test so far, so a test with several passes must compare against an earlier count.
    std::vector<testing::RecordedRequest> sent(const char* method) {
        std::vector<testing::RecordedRequest> out;
        for (auto& r : backend.requests_to(kRoute))
            if (r.method == method) out.push_back(std::move(r));
        return out;
    }
    void set_offline(bool offline) {
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            halvenport::testing::signed_in_values(state).offline_mode = offline;
        });
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    test::TempDir dir;
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime{base::Runtime::Options{.max_blocking_threads = kBlockingThreads}};
    // The account page outlives the profile page, which keeps the controller that shows the user on it.
    account::AccountState account_page;
    profile::ProfileState profile_page;
    halvenport::testing::LoopbackHandles context;
    std::shared_ptr<test::RecordingFileChooser> chooser = std::make_shared<test::RecordingFileChooser>();
    std::shared_ptr<profile::AvatarServices> avatar_services = std::make_shared<profile::AvatarServices>();
    // Declared before the recorder that is built over it. Tests clear this vector between cases,
    // so that a wait for a toast cannot be met by the one from the case before.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    std::vector<std::string> loads;
    std::vector<bool> busy_changes;
};

TEST_F(AvatarController, AFileOfExactlyTwoMebibytesIsUploadedAndStored) {
    account_page.set_avatar_image(old_picture());
    chooser->answers.push_back(file_of(kLimit));
    profile_page.change_avatar();

    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].title, QStringLiteral("Escolher foto do perfil"));
    EXPECT_EQ(chooser->requests[0].filters, QStringList{QStringLiteral("Imagens (*.png *.jpg *.jpeg *.webp)")});
    EXPECT_FALSE(chooser->requests[0].folder);
    // The one wait of this test. The stored address, the cleared picture and the busy mark are
    // read right after it without waiting again, so the controller must have settled them by the
    // time the load is seen.
    ASSERT_TRUE(wait_until([&] { return !loads.empty(); }));

    const auto puts = sent("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].body, std::string(kLimit, 'p'));
    EXPECT_EQ(puts[0].header("content-type"), "application/octet-stream");
    EXPECT_EQ(puts[0].header("authorization"), "Bearer " + demo.token);
    const std::string address = backend.base_url() + "/api/avatars/u-1-1";
    EXPECT_EQ(loads, std::vector<std::string>{address});
    EXPECT_EQ(stored_avatar(), address);
    // The old picture is dropped when the new address is taken. It stays empty here because the
    // recording loader never delivers a replacement.
    EXPECT_EQ(account_page.avatar_image(), ui::ImageRef{});
    EXPECT_EQ(busy_changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(AvatarController, RefusedFilesToastWithoutARequest) {
    const std::string fifo = (dir / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One byte too many, a named pipe, a path that does not exist and a directory. The pipe is the
    // delicate one: a plain blocking open for reading waits until a writer comes, and none does
    // here, so its kind has to be found out without such an open.
    const std::filesystem::path refused[] = {file_of(kLimit + 1), fifo, dir / "missing.png", dir.path()};
    for (const auto& path : refused) {
        toasts.clear();
        chooser->answers.push_back(path);
        profile_page.change_avatar();
        ASSERT_TRUE(wait_until([&] { return !toasts.empty(); })) << path;
        EXPECT_EQ(toasts[0].kind, "system") << path;
        EXPECT_EQ(toasts[0].icon, "!") << path;
        EXPECT_EQ(toasts[0].title, "FOTO DO PERFIL") << path;
        EXPECT_EQ(toasts[0].message, "Não foi possível atualizar a foto") << path;
        EXPECT_EQ(toasts[0].detail, "Escolha uma imagem de até 2 MB.") << path;
    }
    EXPECT_TRUE(sent("PUT").empty());
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(stored_avatar(), "https://old.example/avatar.png");
    // Refused before the upload begins: the picture never shows its sending state.
    EXPECT_EQ(std::ranges::count(busy_changes, true), 0);
}

// Calls the reader directly, without the controller or the runtime. The error it returns is the
// very text that the refusal toast shows as its detail.
TEST_F(AvatarController, ABigFileIsNeverReadPastTheLimit) {
    const auto path = file_of(kLimit + 4096);
    const auto read = profile::read_avatar_file(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Escolha uma imagem de até 2 MB.");
    const auto fine = profile::read_avatar_file(file_of(10, "small.png"));
    ASSERT_TRUE(fine);
    EXPECT_EQ(*fine, std::string(10, 'p'));
}

TEST_F(AvatarController, RefusedUploadsToastTheirText) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
        const char* detail;
    };
    // The backend's own error text is shown as it is; without one, the detail is built from the
    // status, as in "Erro ao enviar avatar (413)". A 200 that names no address still counts as a
    // failure and changes nothing in the record.
    const Case cases[] = {
        {"413 without an error member", testing::json_reply(413, "{}"), "Erro ao enviar avatar (413)"},
        {"400 with an error text", testing::json_reply(400, R"({"error":"Formato não suportado"})"),
         "Formato não suportado"},
        {"200 without an address", testing::json_reply(200, "{}"), "Resposta inválida"},
    };
    for (const Case& c : cases) {
        backend.route("PUT", kRoute, c.reply);
        toasts.clear();
        chooser->answers.push_back(file_of(100));
        profile_page.change_avatar();
        ASSERT_TRUE(wait_until([&] { return !toasts.empty(); })) << c.name;
        EXPECT_EQ(toasts[0].detail, c.detail) << c.name;
        EXPECT_EQ(toasts[0].title, "FOTO DO PERFIL") << c.name;
        EXPECT_FALSE(profile_page.profile_upload_busy()) << c.name;
    }
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(stored_avatar(), "https://old.example/avatar.png");
}

TEST_F(AvatarController, RemovalClearsTheStoredAddressAndReloadsAnEmptyOne) {
    backend.route("DELETE", kRoute, testing::json_reply(204, ""));
    account_page.set_avatar_image(old_picture());
    profile_page.remove_avatar();
    ASSERT_TRUE(wait_until([&] { return !loads.empty(); }));
    // Removal goes through the same loader as an upload, with an empty address, while the record
    // is set to nullopt and not to an empty string.
    EXPECT_EQ(loads, std::vector<std::string>{""});
    EXPECT_EQ(stored_avatar(), std::nullopt);
    EXPECT_EQ(account_page.avatar_image(), ui::ImageRef{});
    ASSERT_EQ(sent("DELETE").size(), 1u);
    EXPECT_EQ(sent("DELETE")[0].header("authorization"), "Bearer " + demo.token);
    EXPECT_TRUE(toasts.empty());

    // Unlike an upload, a failed removal does not show the backend's text: "ignored" must not
    // appear, only the status.
    backend.route("DELETE", kRoute, testing::json_reply(500, R"({"error":"ignored"})"));
    profile_page.remove_avatar();
    ASSERT_TRUE(wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0].detail, "Erro ao remover avatar (500)");
}

TEST_F(AvatarController, OfflineModeAndACancelledChooserDoNothing) {
    set_offline(true);
    profile_page.change_avatar();
    profile_page.remove_avatar();
    EXPECT_TRUE(chooser->requests.empty());
    set_offline(false);
    // An empty answer is a chooser closed without a choice. The count of one request after it also
    // confirms that the offline attempt never opened the chooser.
    chooser->answers.push_back(std::nullopt);
    profile_page.change_avatar();
    EXPECT_EQ(chooser->requests.size(), 1u);

    // Back online, one removal: the only request the backend sees is that one.
    profile_page.remove_avatar();
    ASSERT_TRUE(wait_until([&] { return !loads.empty(); }));
    // Counts every method on the route, so a stray upload would show up here as well as a second
    // removal.
    EXPECT_EQ(backend.requests_to(kRoute).size(), 1u);
    EXPECT_TRUE(toasts.empty());
    // The removal just completed must not have touched the busy mark either; that mark belongs to
    // uploads.
    EXPECT_TRUE(busy_changes.empty());
}

// Another account signs in while the picture is on its way: before it was read and sent, or while its
// reply is awaited. The busy mark shows from the start of the upload and ends with it; a picture not yet
// sent goes nowhere (never with the last account's token), and a reply that comes after the switch lands
// nowhere on the new account.
TEST_F(AvatarController, AnUploadAnsweredAfterAnAccountSwitchStoresNothing) {
    const test::LogCapture log;
    // Changes the token and the id but leaves avatar_url alone, which is why the old address is
    // still expected after the switch.
    const auto switch_account = [this] {
        halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& state) {
            state.auth_token = "other-session";
            state.auth_user->id = "u-2";
        });
        halvenport::testing::follow_config_session(context);
    };
    for (const bool before_sending : {true, false}) {
        SCOPED_TRACE(before_sending ? "switched before the picture was sent" : "switched while its reply was awaited");
        busy_changes.clear();
        // A success with a new address, so if the reply were accepted it would show in the record
        // and in loads.
        testing::ScriptedReply reply =
            testing::json_reply(200, R"({"avatar_url":"https://x.example/api/avatars/u-1-9"})");
        const testing::ReplyHold hold;
        reply.hold = hold;
        backend.route("PUT", kRoute, reply);
        // The backend's requests and the log add up over both passes, so each pass compares with
        // its own starting counts.
        const std::size_t puts = sent("PUT").size();
        const std::size_t dropped = log.count("Avatar reply dropped");
        const std::size_t not_sent = log.count("Avatar change not sent");
        chooser->answers.push_back(file_of(100));
        if (before_sending) {
            // The picture waits to be read until the switch is done.
            test::HeldThreads disk(runtime, test::HeldThreads::Where::BlockingPool, kBlockingThreads);
            ASSERT_TRUE(disk.all_held());
            profile_page.change_avatar();
            switch_account();
            disk.open();
            ASSERT_TRUE(wait_until([&] { return log.count("Avatar change not sent") > not_sent; }));
            ASSERT_TRUE(wait_until([&] { return busy_changes.size() == 2; }));
            EXPECT_EQ(sent("PUT").size(), puts) << "the picture went with the last account's token";
        } else {
            profile_page.change_avatar();
            // The upload has reached the backend and its reply is being held, so the switch falls
            // between request and reply.
            ASSERT_TRUE(wait_until([&] { return hold.waiting() == 1; }));
            ASSERT_TRUE(wait_until([&] { return profile_page.profile_upload_busy(); }));
            switch_account();
            hold.release();
            ASSERT_TRUE(wait_until([&] { return log.count("Avatar reply dropped") > dropped; }));
        }
        EXPECT_EQ(busy_changes, (std::vector<bool>{true, false}));
        EXPECT_EQ(stored_avatar(), "https://old.example/avatar.png");
        EXPECT_TRUE(loads.empty());
        EXPECT_TRUE(toasts.empty());
    }
}

}  // namespace
}  // namespace halvenport
