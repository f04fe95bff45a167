// The launcher's self-update against the fake backend's TLS listener: the version check, and the
// install over a temporary AppImage whose new "executable" is a script that records how it was started.

#include "core/desktop/updater.hpp"
#include "api/client_factory.hpp"
#include "base/process.hpp"
#include "base/runtime.hpp"
#include "core/content/progress.hpp"
#include "fake_backend.hpp"
#include "poll.hpp"
#include "publisher.hpp"
#include "run_task.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <future>
#include <mutex>

namespace {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace up = halvenport::core::desktop::updater;
using halvenport::testing::FakeBackend;
using halvenport::testing::run_task;

constexpr std::string_view kVersionPath = "/launcher/version.json";

// Gives each test its own runtime and fake backend. Routes stay set and requests pile up for the
// length of a test, so a test that loops over cases has to set its route again each time, and may
// count requests only when it knows what came before.
class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() : backend(FakeBackend::Options{.tls = true}) {}

    // The CA file makes the client accept the fake backend's certificate. The ten seconds limit
    // the whole request, which suits the small version file.
    halvenport::api::HttpClient check_client() {
        return halvenport::api::make_http_client(
            {.timeout = std::chrono::seconds(10), .user_agent = "Halvenport/0.3.19", .ca_file = backend.ca_file()});
    }
    // Sets no limit on the whole transfer, only on how long it may crawl. Tests with a stalled
    // server pass one second, so that they need not sit through the default thirty.
    halvenport::api::HttpClient download_client(std::chrono::seconds low_speed = std::chrono::seconds(30)) {
        return halvenport::api::make_http_client(
            {.low_speed_time = low_speed, .user_agent = "Halvenport/0.3.19", .ca_file = backend.ca_file()});
    }
    // Runs the coroutine to its end before returning. The final false marks an ordinary profile;
    // SideBySideProfileSendsNoRequest passes true.
    up::CheckResult check() {
        return run_task(runtime, up::check_launcher_version(check_client(),
                                                            backend.tls_base_url() + "/launcher/version.json", false));
    }

    halvenport::base::Runtime runtime;
    FakeBackend backend;
};

// A check has three outcomes: an error, success with no update, and success with one. The result
// is therefore tested in two layers, first for an error and then for a value inside.
TEST_F(UpdaterTest, CheckReadsEachKindOfReply) {
    const std::string newer = R"("version":"0.4.0")";
    const std::string good_entry = R"("url":"https://cdn.example/h","size":5,"sha256":"ab","signature":"c2ln")";
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> error;  // else: an update when `update`
        bool update = false;
    };
    const std::vector<Case> cases{
        {"not found", 404, "{}", std::nullopt},
        {"server error", 500, "{}", "Servidor de atualização retornou status 500 Internal Server Error"},
        {"not json", 200, "<html>", "Falha ao ler version.json do launcher"},
        {"no version", 200, "{\"linux_x86_64\":{" + good_entry + "}}", "Falha ao ler version.json do launcher"},
        {"no url", 200, "{" + newer + R"(,"linux_x86_64":{"sha256":"ab","signature":"c2ln"}})",
         "Falha ao ler version.json do launcher"},
        {"older unsigned", 200, R"({"version":"0.3.1","linux_x86_64":{"url":"https://cdn.example/h"}})", std::nullopt},
        {"newer without linux", 200, "{" + newer + R"(,"windows_x86_64":{)" + good_entry + "}}", std::nullopt},
        {"newer without signature", 200,
         "{" + newer + R"(,"linux_x86_64":{"url":"https://cdn.example/h","sha256":"ab"}})",
         "A versão 0.4.0 publicada não possui assinatura digital; atualização ignorada por segurança"},
        {"newer without sha256", 200,
         "{" + newer + R"(,"linux_x86_64":{"url":"https://cdn.example/h","signature":"c2ln"}})",
         "A versão 0.4.0 publicada não possui assinatura digital; atualização ignorada por segurança"},
        {"plain http", 200,
         "{" + newer + R"(,"linux_x86_64":{"url":"http://cdn.example/h","sha256":"ab","signature":"c2ln"}})",
         "URL de atualização insegura (não HTTPS)"},
        {"capital scheme", 200,
         "{" + newer + R"(,"linux_x86_64":{"url":"HTTPS://cdn.example/h","sha256":"ab","signature":"c2ln"}})",
         "URL de atualização insegura (não HTTPS)"},
        {"complete", 200, "{" + newer + ",\"linux_x86_64\":{" + good_entry + "}}", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.route("GET", std::string(kVersionPath), halvenport::testing::json_reply(c.status, c.body));
        const auto result = check();
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), *c.error);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().detailed();
        EXPECT_EQ(result->has_value(), c.update);
        if (c.update) {
            EXPECT_EQ(**result, (hc::desktop::LauncherUpdate{.version = "0.4.0",
                                                             .url = "https://cdn.example/h",
                                                             .platform = "linux_x86_64",
                                                             .sha256 = "ab",
                                                             .signature = "c2ln",
                                                             .size = 5}));
        }
    }
    // The cases all ask for the same path, so the list holds one entry for each of them; the first
    // is enough to check the header.
    const auto sent = backend.requests_to(kVersionPath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().header("user-agent").value_or(""), "Halvenport/0.3.19");
}

TEST_F(UpdaterTest, CheckComparesVersionsAndKeepsTheTextWithoutV) {
    struct Case {
        const char* written;
        std::optional<std::string> found;
    };
    // The rows compare against 0.3.19: the same version is no update, with or without the v, and
    // neither is 0.3.19-rc1, since a pre-release ranks below its release. "0.4" shows that a
    // missing third number is accepted. The reported text drops only the leading v, so "1.2.3+4"
    // keeps its build part.
    const std::vector<Case> cases{
        {"v0.4.0", "0.4.0"},  {"0.3.19", std::nullopt}, {"v0.3.19", std::nullopt}, {"0.3.19-rc1", std::nullopt},
        {"0.3.20", "0.3.20"}, {"0.4", "0.4"},           {"1.2.3+4", "1.2.3+4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const auto release = halvenport::test::publish_launcher_release(backend, c.written, "#!/bin/sh\n");
        const auto result = check();
        ASSERT_TRUE(result.has_value()) << result.error().detailed();
        ASSERT_EQ(result->has_value(), c.found.has_value());
        if (c.found) {
            EXPECT_EQ((*result)->version, *c.found);
            // Compares the whole record with what was published, so the url, hash, signature and
            // size must all pass through the version file unchanged.
            EXPECT_EQ(**result, release.update);
        }
    }
}

TEST_F(UpdaterTest, CheckWithoutSizeGivesSizeZero) {
    backend.route("GET", std::string(kVersionPath),
                  halvenport::testing::json_reply(
                      200, R"({"version":"0.9.0","linux_x86_64":{"url":"https://x/y","sha256":"a","signature":"b"}})"));
    const auto result = check();
    ASSERT_TRUE(result.has_value() && result->has_value());
    // Zero stands for an unknown size. UnknownTotalReportsNoProgress shows what the installer does
    // with it.
    EXPECT_EQ((*result)->size, 0u);
}

TEST_F(UpdaterTest, SideBySideProfileSendsNoRequest) {
    // A far newer release is on offer, so finding no update can only come from the flag, and the
    // empty request log shows that it takes effect before any network use.
    halvenport::test::publish_launcher_release(backend, "9.0.0", "x");
    const auto result = run_task(
        runtime, up::check_launcher_version(check_client(), backend.tls_base_url() + std::string(kVersionPath), true));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(backend.requests().empty());
}

// ---------------------------------------------------------------------------------------------------

// A temporary AppImage beside the test executable's directory as APPDIR, and a package that is a
// script recording its arguments and environment next to it.
class InstallTest : public UpdaterTest {
protected:
    InstallTest()
        : target(dir / "Halvenport.AppImage"),
          appimage("APPIMAGE", target.c_str()),
          appdir("APPDIR", halvenport::base::current_executable()->parent_path().c_str()),
          owd("OWD", "/tmp"),
          argv0("ARGV0", "halvenport") {
        // The script put together below writes args first and env second, so once env has content,
        // args is complete.
        halvenport::test::write_file_bytes(target, "old launcher");
        fs::permissions(target, fs::perms::owner_all);
        package = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "args").string() + "'\nenv > '" +
                  (dir / "env").string() + "'\n";
    }

    // Both names sit beside the target, which keeps them on the same file system, where a rename
    // can swap files without copying. The tests look for leftovers under exactly these names.
    fs::path staging() const { return target.string() + ".new"; }
    fs::path backup() const { return target.string() + ".old"; }

    // Takes the run token first and moves it into the coroutine, which holds it from then on. If
    // another run has it, the caller gets the error "busy" instead of dereferencing an empty
    // token.
    std::expected<void, halvenport::api::RequestError> install(hc::desktop::LauncherUpdate update,
                                                               up::InstallOptions options) {
        auto token = up::RunToken::acquire();
        if (!token) return std::unexpected(halvenport::api::RequestError("busy"));
        return run_task(runtime, up::install_launcher_update(std::move(*token), std::move(update), std::move(options)));
    }
    // The restarted "launcher" has written its environment, so it is done with the directory.
    void wait_for_restart() {
        ASSERT_TRUE(halvenport::test::poll_until(
            [&] { return halvenport::test::read_text(dir / "env").find("PATH=") != std::string::npos; }));
        // Removed so that the next round cannot mistake this output for its own.
        fs::remove(dir / "env");
    }
    up::InstallOptions options() {
        return {.client = download_client(), .publisher_key = halvenport::test::dev_public_key()};
    }

    // The order of these members matters. They are initialised from top to bottom, so target can
    // use dir and appimage can use target; they are destroyed in reverse, so the directory goes
    // after the members that refer to it.
    halvenport::test::TempDir dir;
    fs::path target;
    halvenport::test::ScopedEnv appimage, appdir, owd, argv0;
    std::string package;
};

TEST_F(InstallTest, ReplacesTheAppImageAndRestartsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool shout_hash;    // the version file's hash in upper case with blanks around it
        bool leftover_old;  // a backup of an earlier run lies beside the target
        std::string expected_args;
    };
    const std::vector<Case> cases{
        {"window", {}, false, false, "--updated\n"},
        {"background", {"--silent"}, false, false, "--updated\n--silent\n"},
        {"upper-case hash", {}, true, false, "--updated\n"},
        {"leftover backup", {}, false, true, "--updated\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        halvenport::test::write_file_bytes(target, "old launcher");
        // Several cases expect the same arguments, so a file left from the round before would
        // satisfy the poll below at once.
        fs::remove(dir / "args");
        if (c.leftover_old) halvenport::test::write_file_bytes(backup(), "older launcher");
        auto release = halvenport::test::publish_launcher_release(backend, "0.4.0", package);
        if (c.shout_hash) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values. Together with the added blanks, this case shows that the hash is compared
            // regardless of case and surrounding whitespace.
            for (char& ch : release.update.sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            release.update.sha256 = "  " + release.update.sha256 + "\n";
        }
        auto opts = options();
        opts.extra_args = c.extra;
        const auto result = install(release.update, std::move(opts));
        ASSERT_TRUE(result.has_value()) << result.error().detailed();

        EXPECT_EQ(halvenport::test::read_file_bytes(target), package);
        // The target is first created for the owner alone, yet 0755 is expected: the installer
        // sets the mode itself and does not carry over the old one.
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
        EXPECT_FALSE(fs::exists(staging()));
        // Holds for the leftover case as well: a backup from an earlier run neither blocks the
        // install nor survives it.
        EXPECT_FALSE(fs::exists(backup()));
        // The restarted script runs as a process of its own and may still be writing when install
        // returns, hence the polling.
        ASSERT_TRUE(halvenport::test::poll_until(
            [&] { return halvenport::test::read_text(dir / "args") == c.expected_args && fs::exists(dir / "env"); }));
        // The shell creates env before the command fills it, so its existence is not enough; PATH=
        // shows that content has arrived.
        ASSERT_TRUE(halvenport::test::poll_until(
            [&] { return halvenport::test::read_text(dir / "env").find("PATH=") != std::string::npos; }));
        // The added newline lets the first variable match too. Searching for "\nOWD=" and not
        // "OWD=" keeps a longer name with the same ending from matching.
        const std::string env = "\n" + halvenport::test::read_text(dir / "env");
        for (const char* gone : {"\nAPPDIR=", "\nOWD=", "\nARGV0="})
            EXPECT_EQ(env.find(gone), std::string::npos) << gone;
        fs::remove(dir / "env");
    }
}

// Where the run stops decides what may remain. Failed verification removes the staging file, a
// server error leaves none, and a broken transfer or a failed swap leaves it in place. In every
// case the target keeps its old bytes.
TEST_F(InstallTest, FailuresLeaveTheTargetAsItWas) {
    const std::string rejected = "Atualização rejeitada por falha de verificação de segurança: ";
    // Each case publishes its own version, so a route it sets for its package stays its own.
    using Change =
        std::function<void(hc::desktop::LauncherUpdate&, up::InstallOptions&, const std::string& package_path)>;
    struct Case {
        const char* name;
        Change change;
        std::string text;
        bool staging_left;
        bool backup_left = false;
    };
    const auto stranger = halvenport::test::generate_signing_key();
    const std::vector<Case> cases{
        {"one byte short",
         [&](hc::desktop::LauncherUpdate& u, up::InstallOptions&, const std::string&) {
             // Publishes 999 bytes under a version of its own and then claims 1000, so that only
             // the size disagrees with what was published.
             u = halvenport::test::publish_launcher_release(backend, "0.5.0", std::string(999, 'x')).update;
             u.size = 1000;
         },
         rejected + "tamanho inesperado (999 bytes, esperado 1000)", false},
        {"wrong hash",
         [](hc::desktop::LauncherUpdate& u, up::InstallOptions&, const std::string&) {
             // Has the length of a real SHA-256 in hex, so it fails on comparison and not on its
             // form.
             u.sha256 = std::string(64, 'a');
         },
         rejected + "hash SHA-256 não confere", false},
        {"foreign signature",
         [&](hc::desktop::LauncherUpdate& u, up::InstallOptions&, const std::string&) {
             // Signs the same version, package and url, only with another key. Nothing but the key
             // can cause the mismatch.
             u.signature =
                 halvenport::test::sign_launcher_release(u.version, package, u.url, stranger).update.signature;
         },
         rejected + std::string(hc::content::kSignatureMismatchError), false},
        {"manifest signature offered",
         [&](hc::desktop::LauncherUpdate& u, up::InstallOptions&, const std::string&) {
             const std::vector<std::string> parts{"linux_x86_64", u.version};
             // Uses the right key and the right hash but the context of a game manifest. A
             // signature made for one purpose must not count for another, even from the same
             // publisher.
             u.signature = halvenport::test::sign_statement(halvenport::test::dev_signing_key(),
                                                            hc::content::kGameManifestContext, parts,
                                                            hc::content::sha256_of(package));
         },
         rejected + std::string(hc::content::kSignatureMismatchError), false},
        {"no key",
         [](hc::desktop::LauncherUpdate&, up::InstallOptions& o, const std::string&) { o.publisher_key.clear(); },
         rejected + std::string(hc::content::kInvalidKeyError), false},
        {"directory at the backup path",
         [&](hc::desktop::LauncherUpdate&, up::InstallOptions&, const std::string&) {
             // A directory with something in it can neither be replaced by renaming a file onto it
             // nor be removed by a plain remove, so moving the old executable aside fails.
             fs::create_directories(backup() / "inside");
         },
         "Falha ao mover executável atual (\"" + target.string() + "\") para \"" + backup().string() + "\"", true,
         true},
        {"final rename fails",
         [](hc::desktop::LauncherUpdate&, up::InstallOptions& o, const std::string&) {
             // Fails every rename that goes through the hook. The expected message is the one for
             // activating the new file, and by the end the target must hold the old launcher with
             // no backup left.
             o.files.rename = [](const fs::path&, const fs::path&) {
                 return std::make_error_code(std::errc::permission_denied);
             };
         },
         "Falha ao ativar novo executável do launcher: Permission denied", true},
        {"server error",
         [&](hc::desktop::LauncherUpdate&, up::InstallOptions&, const std::string& path) {
             // Replaces the route that publishing has just set, which works because change runs
             // after publish_launcher_release.
             backend.route("GET", path, halvenport::testing::json_reply(500, "{}"));
         },
         "Erro HTTP 500 Internal Server Error ao baixar atualização do launcher", false},
        {"stalled server",
         [&](hc::desktop::LauncherUpdate&, up::InstallOptions& o, const std::string& path) {
             // Four bytes arrive and then nothing more, so the one-second low-speed window ends
             // the transfer and the partial staging file remains.
             backend.route("GET", path, halvenport::testing::ScriptedReply{.body = package, .stall_after = 4});
             o.client = download_client(std::chrono::seconds(1));
         },
         "Erro ao receber dados da atualização", true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts up from 0.4.1. The version is part of the download path, so a case that replaces
        // its route does not affect the next one.
        const std::string version = "0.4." + std::to_string(++serial);
        halvenport::test::write_file_bytes(target, "old launcher");
        auto update = halvenport::test::publish_launcher_release(backend, version, package).update;
        auto opts = options();
        c.change(update, opts, "/launcher/halvenport-" + version);
        const auto result = install(update, std::move(opts));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), c.text);
        EXPECT_EQ(halvenport::test::read_file_bytes(target), "old launcher");
        EXPECT_EQ(fs::exists(staging()), c.staging_left);
        EXPECT_EQ(fs::exists(backup()), c.backup_left);
        // The new executable would have written this file, so its absence shows that nothing was
        // started.
        EXPECT_FALSE(fs::exists(dir / "args"));
        std::error_code ignored;
        // The backup may be a directory with content, which needs remove_all. Passing an error
        // code keeps a path that does not exist from throwing.
        fs::remove_all(backup(), ignored);
        fs::remove(staging(), ignored);
    }
}

TEST_F(InstallTest, OneRunAtATime) {
    auto update = halvenport::test::publish_launcher_release(backend, "0.4.0", package).update;
    backend.route("GET", "/launcher/halvenport-0.4.0",
                  halvenport::testing::ScriptedReply{.body = package, .stall_after = 4});
    // Takes the token by hand instead of going through install(), which blocks until the run is
    // over; this test has to look while it is under way.
    auto token = up::RunToken::acquire();
    ASSERT_TRUE(token);
    auto opts = options();
    opts.client = download_client(std::chrono::seconds(1));
    auto first = boost::asio::co_spawn(runtime.executor(),
                                       up::install_launcher_update(std::move(*token), update, std::move(opts)),
                                       boost::asio::use_future);
    // Waits until the backend has seen the download request. From then on the stalled reply keeps
    // the run busy, so the second acquire really meets a running install.
    ASSERT_TRUE(
        halvenport::test::poll_until([&] { return backend.requests_to("/launcher/halvenport-0.4.0").size() == 1; }));
    EXPECT_TRUE(up::RunToken::running());
    EXPECT_FALSE(up::RunToken::acquire().has_value());
    // Blocks until the one-second window gives up on the stalled download, and the run ends with
    // an error.
    EXPECT_FALSE(first.get().has_value());
    // The token has to be free by the time the result can be read, after a failure just as after a
    // success.
    EXPECT_FALSE(up::RunToken::running());
    // Still one request: the stalled download was not tried again.
    EXPECT_EQ(backend.requests_to("/launcher/halvenport-0.4.0").size(), 1u);
    EXPECT_TRUE(up::RunToken::acquire().has_value());
}

TEST_F(InstallTest, ProgressFollowsTheClock) {
    // The padding follows a "#", so the shell takes it as a comment and the script still runs. Its
    // 600,000 bytes make the download long enough to arrive in several pieces.
    const std::string big = package + "#" + std::string(600'000, 'p') + "\n";
    auto update = halvenport::test::publish_launcher_release(backend, "0.4.0", big).update;
    struct Case {
        const char* name;
        std::chrono::milliseconds step;  // how far the clock moves at each reading
        bool every_chunk;
    };
    for (const Case& c : {Case{"clock stands still", std::chrono::milliseconds(0), false},
                          Case{"clock runs", std::chrono::milliseconds(40), true}}) {
        SCOPED_TRACE(c.name);
        halvenport::test::write_file_bytes(target, "old launcher");
        // Guards seen, because reports may come from a runtime thread and not from the test's own.
        std::mutex mutex;
        std::vector<up::Progress> seen;
        std::atomic<std::int64_t> ticks{0};
        auto opts = options();
        // Each reading moves the clock on by one step: with 40 ms the readings give 0, 40, 80 and
        // so on, while a step of 0 freezes it. The counter is atomic, so readings from different
        // threads stay distinct.
        opts.now = [&, step = c.step] { return std::chrono::steady_clock::time_point(step * ticks.fetch_add(1)); };
        opts.on_progress = [&](const up::Progress& p) {
            std::lock_guard lock(mutex);
            seen.push_back(p);
        };
        ASSERT_TRUE(install(update, std::move(opts)).has_value());
        wait_for_restart();
        ASSERT_FALSE(seen.empty());
        // The last report must be the full one whatever the clock says. With the clock frozen it
        // is also the only one, which shows that the reports in between are held back by time.
        EXPECT_EQ(seen.back().fraction, 1.0f);
        EXPECT_EQ(seen.back().done_text, seen.back().total_text);
        EXPECT_EQ(seen.back().total_text, hc::content::format_download_size(big.size()));
        if (c.every_chunk) {
            EXPECT_GT(seen.size(), 1u);
        } else {
            EXPECT_EQ(seen.size(), 1u);
        }
        // Compares neighbours from the second report on, so a single report passes without a
        // comparison.
        for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].fraction, seen[i].fraction);
    }
}

TEST_F(InstallTest, UnknownTotalReportsNoProgress) {
    auto update = halvenport::test::publish_launcher_release(backend, "0.4.0", package).update;
    // With no size in the update and a chunked reply, which carries no Content-Length, neither
    // source gives a total. No fraction can be worked out, so the callback must stay silent, yet
    // the install has to succeed: a size of zero also means there is no expected length to compare
    // with.
    update.size = 0;
    backend.route("GET", "/launcher/halvenport-0.4.0",
                  halvenport::testing::ScriptedReply{
                      .body = package, .content_type = "application/octet-stream", .chunked = true});
    int reports = 0;
    auto opts = options();
    opts.on_progress = [&](const up::Progress&) { ++reports; };
    const auto result = install(update, std::move(opts));
    ASSERT_TRUE(result.has_value()) << result.error().detailed();
    wait_for_restart();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(halvenport::test::read_file_bytes(target), package);
}

}  // namespace
