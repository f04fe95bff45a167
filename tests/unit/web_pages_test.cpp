// The help menu's pages and the view menu's notices as the window handler serves them, and web app
// pages opened signed in through a one-time code: a recording xdg-open and notify-send first on PATH,
// the demo world's backend on 127.0.0.1.

#include "launcher/web_pages.hpp"
#include "account/account_state.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "record_edit.hpp"
#include "recording_toasts.hpp"
#include "ui/bind.hpp"
#include "ui/web_links.hpp"

#include "app/desktop_notifier.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/window_toasts.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "qt_wait.hpp"
#include "social/presence_controller.hpp"
#include "test_env.hpp"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using halvenport::test::wait_until;
using launcher::MainWindowState;
using testing::FakeBackend;
using testing::json_reply;

// A file that does not exist yet gives an empty list, since getline fails at once on the unopened
// stream. Polling for a stub's record therefore needs no check that the stub has run.
std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Records its first argument as a line of `record` and exits with `status`.
void write_stub(const fs::path& file, const fs::path& record, int status = 0) {
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing. printf's %s copies the argument as it stands, percent codes
    // included, and >> keeps the lines of earlier calls. The record path stands in single quotes,
    // so it may hold spaces but no single quote.
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\nexit " << status << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

// Each test gets its own folder, backend and window state. The tests fire the window's signals,
// then read the toast properties of `win`, the stubs' record files and the backend's request list.
class MenuPages : public ::testing::Test {
protected:
    MenuPages() {
        fs::create_directories(dir / "bin");
        write_stub(dir / "bin" / "xdg-open", opened_file());
        write_stub(dir / "bin" / "notify-send", notified_file());
        const std::string path = (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        path_env.emplace("PATH", path.c_str());
        // Only the path is set; the folder itself is left uncreated so that a test can tell when
        // an entry makes it.
        logs_env.emplace("HALVENPORT_LOGS_DIR", (dir / "logs").c_str());

        session = testing::install_demo_world(backend);
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        services.bridge->is_hosting_game = [] { return false; };
        launcher::register_main_window_callbacks(win, halvenport::testing::window_callbacks(context),
                                                 {std::make_shared<halvenport::testing::RecordingToasts>(),
                                                  services.library,
                                                  services.bridge,
                                                  launcher::make_session_reports(win, services, nullptr),
                                                  {}});
        // The account menu's presence choice, as the launcher serves it.
        presence = std::make_shared<social::PresenceController>(
            social::PresenceLinks{.sessions = context.sessions,
                                  .settings = core::state::PresenceSettingsWriter(context.config),
                                  .running_game = {},
                                  .bridge = services.bridge,
                                  .social = nullptr},
            launcher::main_window_presence(win), std::make_shared<launcher::DirectToasts>(win));
        win.account().on_set_presence_status().set_handler(ui::bind(presence, &social::PresenceController::choose));
        // The help menu's logs folder.
        launcher::register_shell_callbacks(win, halvenport::testing::window_callbacks(context));
    }

    ~MenuPages() override {
        // The runtime is stopped before the members go, so its work cannot touch a half-destroyed
        // fixture. Events already posted to this thread are then delivered while `win` and the
        // controller still exist.
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    fs::path opened_file() const { return dir / "opened.txt"; }
    // Absent until the stub's first call, which creates it; that makes a missing file proof that
    // the program was never run.
    fs::path notified_file() const { return dir / "notified.txt"; }

    // The record is written first because the session takes its token from it. The sign-in lasts
    // for the rest of the test, so a signed-out case has to come before this call.
    void sign_in() {
        halvenport::testing::change_record(
            context.config, [&](core::state::config::LauncherConfig& s) { s.auth_token = session.token; });
        halvenport::testing::follow_config_session(context);
    }

    // The addresses handed to xdg-open so far, once `count` have arrived.
    std::vector<std::string> opened(std::size_t count) {
        // At least `count` lines are awaited but the whole record is returned, so an extra opening
        // shows in the size. A timeout does not end the test, and the list may then be shorter.
        EXPECT_TRUE(wait_until([&] { return lines_of(opened_file()).size() >= count; })) << count;
        return lines_of(opened_file());
    }

    // halvenport::ui::Toast fields in the order they were written, from distinct values so each write is seen.
    std::vector<std::string> watch_toast_writes() {
        // A changed signal tells only of a value that differs, so each property first gets one
        // that no toast here uses: opacity 0.5 because a toast writes 1.0, actions shown because
        // it hides them, visible off because it turns it on. Hiding the toast also keeps a wait on
        // toast_visible() from being met by the previous case.
        win.set_toast_kind("-");
        win.set_toast_title("-");
        win.set_toast_message("-");
        win.set_toast_detail("-");
        win.set_toast_icon("-");
        win.set_toast_actions_visible(true);
        win.set_toast_opacity(0.5);
        win.set_toast_visible(false);
        // From the second call on the signals are already connected and the resets above record
        // themselves, so the list is emptied after them.
        writes.clear();
        // Connected once per fixture: a second connection would list each later write twice.
        if (!watching) {
            watching = true;
            const std::pair<void (MainWindowState::*)(), const char*> fields[] = {
                {&MainWindowState::toast_kind_changed, "kind"},
                {&MainWindowState::toast_title_changed, "title"},
                {&MainWindowState::toast_message_changed, "message"},
                {&MainWindowState::toast_detail_changed, "detail"},
                {&MainWindowState::toast_icon_changed, "icon"},
                {&MainWindowState::toast_actions_visible_changed, "actions_visible"},
                {&MainWindowState::toast_opacity_changed, "opacity"},
                {&MainWindowState::toast_visible_changed, "visible"},
            };
            for (const auto& [signal, name] : fields)
                QObject::connect(&win, signal, &win, [this, name = std::string(name)] { writes.push_back(name); });
        }
        return writes;
    }

    // The order here is that of the expected lists, with the icon second, and differs from the
    // order of writing, where the icon follows the detail.
    std::vector<std::string> toast() const {
        return {win.toast_kind().toStdString(), win.toast_icon().toStdString(), win.toast_title().toStdString(),
                win.toast_message().toStdString(), win.toast_detail().toStdString()};
    }

    // First declared, so last destroyed: the stub, log and record paths stay valid while the other
    // members are torn down.
    test::TempDir dir;
    std::optional<test::ScopedEnv> path_env;
    std::optional<test::ScopedEnv> logs_env;
    base::Runtime runtime;
    FakeBackend backend;
    testing::DemoSession session;
    MainWindowState win{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    halvenport::testing::LoopbackHandles context;
    std::shared_ptr<social::PresenceController> presence;
    std::vector<std::string> writes;
    bool watching = false;
};

// `visible` comes last, which the waits rely on: once toast_visible() is true, the other seven
// fields already hold the new toast.
const std::vector<std::string> kDirectToastWrites{"kind", "title",           "message", "detail",
                                                  "icon", "actions_visible", "opacity", "visible"};

// One window serves all the rows in turn, and the record of openings grows across them: five
// entries open something and two are plain notices, so it ends at five lines.
TEST_F(MenuPages, HelpAndNoticeEntriesOpenTheirPageAndShowTheirToastWithoutNotifyingTheDesktop) {
    const std::string store_about = std::string(halvenport::ui::kWebStoreBase) + "/sobre";
    const std::string support = std::string(halvenport::ui::kWebAppBase) + "/support";
    const std::string logs = (dir / "logs").string();
    const struct {
        void (MainWindowState::*entry)();
        std::optional<std::string> opened;
        std::vector<std::string> toast;  // kind, icon, title, message, detail
    } cases[] = {
        {&MainWindowState::open_support,
         support,
         {"system", "?", "SUPORTE ORVEK", "Abrindo a central de suporte no navegador, já com a sua conta.",
          "Abra um ticket e acompanhe as respostas por lá."}},
        {&MainWindowState::open_privacy_policy,
         store_about,
         {"system", "P", "POLÍTICA DE PRIVACIDADE", "Abrindo termos de privacidade no navegador.", store_about}},
        {&MainWindowState::open_legal_info,
         store_about,
         {"system", "L", "INFORMAÇÕES LEGAIS", "Abrindo informações legais e direitos autorais.", store_about}},
        {&MainWindowState::open_subscriber_agreement,
         store_about,
         {"system", "A", "ACORDO DE ASSINATURA", "Abrindo contrato de assinatura no navegador.", store_about}},
        {&MainWindowState::open_system_report,
         logs,
         {"system", "R", "RELATÓRIO DO SISTEMA", "Pasta de logs e diagnósticos aberta com sucesso.",
          "Os arquivos de log contêm o relatório técnico detalhado da sua sessão."}},
        {&MainWindowState::open_recent_players,
         std::nullopt,
         {"system", "J", "JOGADORES", "Nenhum jogador recente encontrado na sessão.",
          "Entre em uma partida multiplayer para ver jogadores recentes."}},
        {&MainWindowState::open_server_browser,
         std::nullopt,
         {"system", "S", "SERVIDORES", "Navegador de Servidores Orvek",
          "Buscando servidores dedicados oficiais na rede..."}},
    };
    std::size_t opened_count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast[2]);
        watch_toast_writes();
        (win.*c.entry)();
        // The support and report toasts wait for xdg-open's answer.
        ASSERT_TRUE(wait_until([&] { return win.toast_visible(); }));
        // Equality checks order and number together: a field that changed twice on the way, or was
        // left out, would fail here even if the final toast looked right.
        EXPECT_EQ(writes, kDirectToastWrites);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_TRUE(win.toast_visible());
        EXPECT_FALSE(win.toast_actions_visible());
        EXPECT_EQ(win.toast_opacity(), 1.0);
        if (c.opened) {
            // Three entries share one address, so the last line alone could not tell a new opening
            // from the one before. Waiting for one line more does: at the legal entry that means
            // three lines, the last two of them equal.
            const auto addresses = opened(++opened_count);
            EXPECT_EQ(addresses.back(), *c.opened);
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "logs")) << "the report entry creates the log folder it opens";
    EXPECT_EQ(opened(opened_count).size(), opened_count) << "the notices open nothing";
    // Notifications go out in the background, so the file's absence means something only when the
    // notifier has nothing left to do.
    app::desktop_notifier().wait_idle();
    EXPECT_FALSE(fs::exists(notified_file()));
}

// Every opening waits for xdg-open: a failure replaces the entry's toast with the one every opening
// shows, naming the folder or the page (never its sign-in code).
TEST_F(MenuPages, AFailedXdgOpenSaysWhichFolderOrPageCouldNotOpen) {
    write_stub(dir / "bin" / "xdg-open", opened_file(), 3);
    const std::string support = std::string(halvenport::ui::kWebAppBase) + "/support";
    const std::string store_about = std::string(halvenport::ui::kWebStoreBase) + "/sobre";
    const std::string logs = (dir / "logs").string();
    const std::string folder = "Não foi possível abrir a pasta.";
    const std::string browser = "Não foi possível abrir o navegador.";
    const struct {
        const char* name;
        std::function<void()> open;
        // The signed-in row stands last because nothing signs out again between rows. Its expected
        // detail is the same plain support address as in the signed-out row, without the code.
        bool signed_in;
        std::vector<std::string> toast;  // kind, icon, title, message, detail
    } cases[] = {
        {"support signed out",
         [this] { win.open_support(); },
         false,
         {"error", "O", "SUPORTE ORVEK", browser, support}},
        {"system report",
         [this] { win.open_system_report(); },
         false,
         {"error", "O", "RELATÓRIO DO SISTEMA", folder, logs}},
        {"logs folder", [this] { win.open_logs_directory(); }, false, {"error", "O", "Halvenport", folder, logs}},
        {"privacy policy",
         [this] { win.open_privacy_policy(); },
         false,
         {"error", "O", "POLÍTICA DE PRIVACIDADE", browser, store_about}},
        {"store link",
         [this] { win.open_link(QStringLiteral("https://discord.gg/emberfold")); },
         false,
         {"error", "O", "Halvenport", browser, "https://discord.gg/emberfold"}},
        {"support signed in", [this] { win.open_support(); }, true, {"error", "O", "SUPORTE ORVEK", browser, support}},
    };
    std::size_t opened_count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signed_in) sign_in();
        watch_toast_writes();
        c.open();
        ASSERT_TRUE(wait_until([&] { return win.toast_visible(); }));
        EXPECT_EQ(toast(), c.toast);
        // Called for its check and not its result: xdg-open must have been run once more for this
        // row, failure or not.
        opened(++opened_count);
    }
}

// The one way every folder and page opens: xdg-open waited for on the blocking pool, a failure to start
// or a failed exit told once with the sentence of its kind, a success only to the caller.
TEST_F(MenuPages, OpeningOnTheDesktopTellsEachFailureByItsKind) {
    const std::string folder = (dir / "jogos").string();
    const std::string page = "https://store.orvekstudios.com/sobre";
    const struct {
        const char* name;
        int status;  // of xdg-open; -1: no xdg-open on PATH
        // The fields are the kind, the address to open, then optionally the toast's title and the
        // address to show. With no title the toast says Halvenport; with no fourth field it shows
        // the opened address, so the secret row passes `page` to keep ?_sso_code=segredo out of
        // sight.
        ui::DesktopOpening opening;
        std::vector<std::string> toast;  // kind, icon, title, message, detail; none after a success
    } cases[] = {
        {"folder opened", 0, {ui::DesktopItem::folder, folder}, {}},
        {"folder refused",
         4,
         {ui::DesktopItem::folder, folder},
         {"error", "O", "Halvenport", "Não foi possível abrir a pasta.", folder}},
        {"page refused",
         1,
         {ui::DesktopItem::web_page, page, "LINKS"},
         {"error", "O", "LINKS", "Não foi possível abrir o navegador.", page}},
        {"page with a secret",
         1,
         {ui::DesktopItem::web_page, page + "?_sso_code=segredo", "LINKS", page},
         {"error", "O", "LINKS", "Não foi possível abrir o navegador.", page}},
        {"no xdg-open",
         -1,
         {ui::DesktopItem::folder, folder},
         {"error", "O", "Halvenport", "Não foi possível abrir a pasta.", folder}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the row with status -1, which would otherwise find the stub of the row
        // before; removing a file that is not there is no error.
        fs::remove(dir / "bin" / "xdg-open");
        if (c.status >= 0) write_stub(dir / "bin" / "xdg-open", opened_file(), c.status);
        // Without the stub, PATH holds only its folder: nothing answers to the name.
        std::optional<test::ScopedEnv> bare_path;
        if (c.status < 0) bare_path.emplace("PATH", (dir / "bin").c_str());
        auto toasts = std::make_shared<halvenport::testing::RecordingToasts>();
        // The callback holds this local by reference, so the row has to wait for an outcome before
        // it ends.
        int successes = 0;
        ui::open_on_desktop(&runtime, toasts, c.opening, [&] { ++successes; });
        ASSERT_TRUE(wait_until([&] { return successes > 0 || !toasts->shown.empty(); }));
        // Lets anything still queued run, so a second report of the same opening would show in the
        // counts.
        QCoreApplication::processEvents();
        EXPECT_EQ(successes, c.toast.empty() ? 1 : 0);
        ASSERT_EQ(toasts->shown.size(), c.toast.empty() ? 0u : 1u);
        if (c.toast.empty()) continue;
        const ui::Toast& shown = toasts->shown.front();
        EXPECT_EQ((std::vector<std::string>{shown.kind, shown.icon, shown.title, shown.message, shown.detail}),
                  c.toast);
    }
}

// The toast has to be written before the call returns, while the choice itself settles later and
// is waited for. The key appears untranslated in the ordinary text, as in "Status alterado para
// away"; offline has a toast of its own.
TEST_F(MenuPages, APresenceChoiceShowsItsToastWithoutNotifyingTheDesktop) {
    const struct {
        const char* key;
        std::vector<std::string> toast;
    } cases[] = {
        {"away",
         {"system", "✓", "STATUS ATUALIZADO", "Status alterado para away",
          "Sincronizado com os servidores e lista de amigos."}},
        {"offline",
         {"system", "X", "MODO OFFLINE", "Você entrou no Modo Offline.",
          "Jogos instalados continuam jogáveis. Presença e chat desconectados."}},
    };
    for (const auto& c : cases) {
        watch_toast_writes();
        win.account().set_presence_status(c.key);
        EXPECT_EQ(writes, kDirectToastWrites) << c.key;
        EXPECT_EQ(toast(), c.toast);
        ASSERT_TRUE(wait_until([&] { return win.account().chosen_presence_status() == c.key; })) << c.key;
    }
    app::desktop_notifier().wait_idle();
    EXPECT_FALSE(fs::exists(notified_file()));
}

TEST_F(MenuPages, SupportSignedOutOpensAtOnceWithoutAskingForACode) {
    win.open_support();
    EXPECT_EQ(opened(1), std::vector<std::string>{std::string(halvenport::ui::kWebAppBase) + "/support"});
    EXPECT_TRUE(backend.requests_to("/api/auth/sso/code").empty());
}

TEST_F(MenuPages, SignedInTheCodeJoinsThePageAddressAfterItsQueryOrAsOne) {
    sign_in();
    const std::string base(halvenport::ui::kWebAppBase);
    launcher::open_web_app_with_sso({context.runtime, context.sessions}, "/support", nullptr);
    // Holding the second call back until the first page has opened fixes the order of the codes:
    // /support gets sso-u-1-1 and /wallet gets sso-u-1-2.
    ASSERT_EQ(opened(1).size(), 1u);
    launcher::open_web_app_with_sso({context.runtime, context.sessions}, "/wallet?comprar=emberfold", nullptr);
    const auto addresses = opened(2);
    EXPECT_EQ(addresses[0], base + "/support?_sso_code=sso-u-1-1");
    EXPECT_EQ(addresses[1], base + "/wallet?comprar=emberfold&_sso_code=sso-u-1-2");

    const auto asked = backend.requests_to("/api/auth/sso/code");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].method, "POST");
    EXPECT_EQ(asked[0].header("authorization"), "Bearer " + session.token);
    // The origin is the web app's base alone, without path or query, and comparing the whole body
    // rules out any further field.
    EXPECT_EQ(nlohmann::json::parse(asked[0].body), (nlohmann::json{{"target_origin", base}}));
}

TEST_F(MenuPages, AFailedSignOnOpensThePageSignedOutWithOneWarningThatHoldsNoCode) {
    sign_in();
    const std::string page = std::string(halvenport::ui::kWebAppBase) + "/support";
    std::string unreachable;
    {
        // This backend lives just long enough to lend its address. After the block its server is
        // gone, so a request sent there gets no answer.
        FakeBackend gone;
        unreachable = gone.base_url();
    }
    const struct {
        std::optional<testing::ScriptedReply> reply;  // none: nothing listens at the API address
        const char* warning;
    } cases[] = {
        {std::nullopt, "Sem conexão com a API"},
        {json_reply(503, R"({"error":"manutenção","code":"segredo-1"})"),
         "SSO indisponível (HTTP 503 Service Unavailable)"},
        {json_reply(200, R"({"code": 5})"), "Resposta de SSO inválida"},
        {json_reply(200, R"(["segredo-2"])"), "Resposta de SSO inválida"},
        {json_reply(200, R"({"code": "segredo-3")"), "SSO para o site falhou ("},
    };
    test::LogCapture log;
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Compared as a difference because pieces recur: "Resposta de SSO inválida" stands at 1
        // before the fourth row and 2 after, and the last row's text, shared by all five warnings,
        // goes from 4 to 5.
        const std::size_t before = log.count(c.warning);
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.api_url = c.reply ? backend.base_url() : unreachable;
        });
        // A session's API base is the one it signed in with.
        halvenport::testing::follow_config_session(context);
        if (c.reply) backend.route("POST", "/api/auth/sso/code", *c.reply);
        launcher::open_web_app_with_sso({context.runtime, context.sessions}, "/support", nullptr);
        EXPECT_EQ(opened(++count).back(), page);
        // The counts are read once the page has opened, so the warning must be logged before
        // xdg-open runs, and exactly once per row.
        EXPECT_EQ(log.count("SSO para o site falhou ("), count);
        EXPECT_EQ(log.count("; abrindo sem login"), count);
        EXPECT_EQ(log.count(c.warning), before + 1) << log.text();
    }
    // Three of the replies carry this word, one of them in JSON that breaks off, so no warning may
    // quote the reply's body, not even to explain a parse error.
    EXPECT_EQ(log.count("segredo"), 0u) << log.text();
    EXPECT_EQ(log.count(session.token), 0u);
}

TEST_F(MenuPages, ASuccessfulSignOnLogsNeitherTheCodeNorTheToken) {
    sign_in();
    test::LogCapture log;
    // The code holds an ampersand and a hash, which left bare would start a new parameter and a
    // fragment; the address must show them as %26 and %23.
    backend.route("POST", "/api/auth/sso/code", json_reply(200, R"({"code":"segredo&x#y"})"));
    win.open_support();
    EXPECT_EQ(opened(1).back(), std::string(halvenport::ui::kWebAppBase) + "/support?_sso_code=segredo%26x%23y");
    EXPECT_EQ(log.count("segredo"), 0u) << log.text();
    EXPECT_EQ(log.count(session.token), 0u);
    EXPECT_EQ(log.count("SSO para o site falhou"), 0u);
}

// The joiner is & when the page already has a query and ? otherwise. A space becomes %20 and not a
// plus sign, and an empty code still adds the bare parameter.
TEST(WebAppAddress, TheCodeIsPercentEncodedAfterTheRightJoiner) {
    const struct {
        const char* page;
        const char* code;
        const char* address;
    } cases[] = {
        {"https://a.example/support", "X", "https://a.example/support?_sso_code=X"},
        {"https://a.example/wallet?comprar=g1", "X", "https://a.example/wallet?comprar=g1&_sso_code=X"},
        {"https://a.example/support", "a&b#c d", "https://a.example/support?_sso_code=a%26b%23c%20d"},
        {"https://a.example/support", "", "https://a.example/support?_sso_code="},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher::signed_in_address(c.page, c.code), c.address) << c.code;
}

}  // namespace
}  // namespace halvenport
