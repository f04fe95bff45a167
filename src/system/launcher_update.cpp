/*
 * Serves two ways of asking for a launcher update: update_now(), which reports on the top bar's
 * button, and check(), which reports in toasts. Both can start a static coroutine on the runtime
 * that asks for the version, records the time, stores a found update in the shared slot and ends
 * in the updater window. The coroutines hold copies of the links and the slot but only a weak
 * pointer to the commands, so they reach the button, toasts and window through post_to_commands(),
 * on the UI thread. The links' `update` is used unchecked and must be set.
 */
#include "system/launcher_update.hpp"

#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "ui/qt_text.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <string>
#include <utility>

namespace halvenport::system {

namespace asio = boost::asio;

namespace {

// The brand letter every launcher-update toast carries, as the shell's found-update notice does.
constexpr std::string_view kToastIcon = "H";

ui::Toast toast(std::string kind, std::string title, std::string message, std::string detail) {
    return {.kind = std::move(kind),
            .icon = std::string(kToastIcon),
            .title = std::move(title),
            .message = std::move(message),
            .detail = std::move(detail)};
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds delay) {
    // The timer uses the awaiting coroutine's own executor and suspends the coroutine, so no
    // runtime thread is blocked during the wait.
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
}

// Runs `change` on the UI thread while the commands (kept by the main window) still exist.
template <class F>
void post_to_commands(std::weak_ptr<LauncherUpdateCommands> weak, F change) {
    base::post_to_ui([weak = std::move(weak), change = std::move(change)]() mutable {
        // The lock is taken inside the posted call, on the UI thread, so if the commands are
        // destroyed while the call is queued, the change is simply dropped.
        if (const auto self = weak.lock()) change(*self);
    });
}

}  // namespace

LauncherUpdateCommands::LauncherUpdateCommands(LauncherUpdateEntry& top_bar, QQuickWindow* main_window,
                                               ui::Toasts& toasts,
                                               core::state::SharedSlot<core::desktop::LauncherUpdate> pending_update,
                                               base::Runtime* runtime, LauncherUpdateLinks links)
    : m_top_bar(top_bar),
      m_main_window(main_window),
      m_toasts(toasts),
      m_pending_update(std::move(pending_update)),
      m_runtime(runtime),
      m_links(std::move(links)) {}

void LauncherUpdateCommands::hide_main_window() {
    // The QPointer turns null when the window is destroyed elsewhere, and hiding is then skipped.
    if (QQuickWindow* window = m_main_window.data()) window->hide();
}

void show_update_found(LauncherUpdateEntry& top_bar, const core::desktop::LauncherUpdate& update) {
    top_bar.set_launcher_update_available(true);
    top_bar.set_launcher_update_busy(false);
    top_bar.set_launcher_update_label(QStringLiteral("Atualizar (v%1)").arg(ui::qtext(update.version)));
}

void LauncherUpdateCommands::open_updater(const core::desktop::LauncherUpdate& update) {
    hide_main_window();
    m_links.update->open_updater_window(update, true);
}

asio::awaitable<void> LauncherUpdateCommands::update_now_check(
    std::weak_ptr<LauncherUpdateCommands> weak, LauncherUpdateLinks links,
    core::state::SharedSlot<core::desktop::LauncherUpdate> slot) {
    auto result = co_await links.update->check_launcher_version();
    if (links.record_update_check_time) links.record_update_check_time();
    // The result has two layers: the check itself can fail, or it can succeed and hold no update.
    // Only a filled inner value counts as found.
    if (result && *result) {
        const core::desktop::LauncherUpdate found = **result;
        // Stored before the UI hears of it, so a later update_now() or About window finds the
        // update without another check.
        if (slot) slot->with([&](std::optional<core::desktop::LauncherUpdate>& held) { held = found; });
        post_to_commands(weak, [found](LauncherUpdateCommands& self) {
            show_update_found(self.m_top_bar, found);
            self.open_updater(found);
        });
        co_return;
    }
    // A failure looks exactly like no update here: the button says so and goes back.
    post_to_commands(weak, [](LauncherUpdateCommands& self) {
        self.m_top_bar.set_launcher_update_busy(false);
        self.m_top_bar.set_launcher_update_available(false);
        self.m_top_bar.set_launcher_update_label(QStringLiteral("Launcher Atualizado"));
    });
    // The label stays for label_reset_delay, 3000 ms unless set otherwise. The commands may go
    // away meanwhile, so the second post locks the weak pointer anew.
    co_await sleep_for(links.label_reset_delay);
    post_to_commands(weak, [](LauncherUpdateCommands& self) {
        self.m_top_bar.set_launcher_update_label(QStringLiteral("Atualizar Launcher"));
    });
}

asio::awaitable<void> LauncherUpdateCommands::manual_check(
    std::weak_ptr<LauncherUpdateCommands> weak, LauncherUpdateLinks links,
    core::state::SharedSlot<core::desktop::LauncherUpdate> slot) {
    auto result = co_await links.update->check_launcher_version();
    if (links.record_update_check_time) links.record_update_check_time();
    if (!result) {
        // The error text is copied out because `result` belongs to the coroutine, which may have
        // ended before the posted call runs.
        post_to_commands(weak, [text = result.error().message()](LauncherUpdateCommands& self) {
            self.m_toasts.show(toast("warning", "Halvenport", "Não foi possível verificar atualizações.",
                                     "Verifique sua conexão: " + text));
        });
        co_return;
    }
    if (!*result) {
        post_to_commands(weak, [](LauncherUpdateCommands& self) {
            self.m_toasts.show(toast("success", "Halvenport", "O Halvenport já está na versão mais recente.",
                                     "Versão instalada: v" + std::string(base::kVersion)));
        });
        co_return;
    }
    const core::desktop::LauncherUpdate found = **result;
    if (slot) slot->with([&](std::optional<core::desktop::LauncherUpdate>& held) { held = found; });
    post_to_commands(weak, [found](LauncherUpdateCommands& self) {
        self.m_toasts.show(toast("success", "Atualização Disponível", "Nova versão v" + found.version + " encontrada!",
                                 "Iniciando o atualizador..."));
    });
    // The toast gets open_delay, 600 ms by default, before open_updater() hides the main window.
    co_await sleep_for(links.open_delay);
    post_to_commands(weak, [found](LauncherUpdateCommands& self) { self.open_updater(found); });
}

void LauncherUpdateCommands::update_now() {
    if (m_links.game_or_download_active && m_links.game_or_download_active()) {
        m_toasts.show(toast("warning", "Halvenport", "Não é possível atualizar agora.",
                            "Feche o jogo e conclua ou pause o download antes de atualizar o launcher."));
        return;
    }
    std::optional<core::desktop::LauncherUpdate> pending;
    if (m_pending_update) pending = m_pending_update->copy();
    if (pending) {
        hide_main_window();
        // Captures the services and the record by value, not `this`, so the updater still opens if
        // the commands are gone when the call runs.
        base::post_to_ui([update = m_links.update, found = *pending] { update->open_updater_window(found, true); });
        return;
    }
    m_top_bar.set_launcher_update_busy(true);
    m_top_bar.set_launcher_update_label(QStringLiteral("Verificando..."));
    if (m_runtime == nullptr) return;
    // weak_from_this() gives an empty pointer when no shared_ptr owns the commands, and then the
    // coroutine's posted changes would all be dropped.
    m_runtime->spawn(update_now_check(weak_from_this(), m_links, m_pending_update));
}

void LauncherUpdateCommands::check() {
    m_toasts.show(
        toast("info", "Halvenport", "Verificando se há atualizações...", "Consultando servidores da Orvek Studios..."));
    if (m_runtime == nullptr) return;
    m_runtime->spawn(manual_check(weak_from_this(), m_links, m_pending_update));
}

}  // namespace halvenport::system
