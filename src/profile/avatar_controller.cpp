#include "profile/avatar_controller.hpp"

#include "account/interface/signed_in_user.hpp"
#include "api/api_error.hpp"
#include "api/requests.hpp"
#include "api/status.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/state/account_settings.hpp"
#include "json/json.hpp"
#include "profile/profile_state.hpp"
#include "ui/bind.hpp"
#include "ui/file_chooser.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace halvenport::profile {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto avatar_controller_log = base::module_logger<"halvenport::profile::avatar">;

namespace asio = boost::asio;

constexpr std::string_view kTooLarge = "Escolha uma imagem de até 2 MB.";

// The new address after an upload, none after a removal; or the failure's text.
using AvatarResult = std::expected<std::optional<std::string>, std::string>;

struct AvatarTask {
    std::weak_ptr<AvatarController> controller;
    std::shared_ptr<const account::StoredUser> stored_user;
    std::shared_ptr<const app::Session> session;
    base::Runtime* runtime = nullptr;
};

std::string system_error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Whether the account's scope ended before the change went out: a picked picture or a removal asked for
// one account is never sent with its token once another (or nobody) is signed in. Only the busy mark ends.
bool ended_before_sending(const AvatarTask& task) {
    if (task.session->scope().live()) return false;
    avatar_controller_log().info("Avatar change not sent: the session ended meanwhile");
    base::post_to_ui([controller = task.controller] {
        if (!ui::detail::on_ui_thread()) return;
        if (const auto held = controller.lock()) held->set_uploading(false);
    });
    return true;
}

asio::awaitable<AvatarResult> send_upload(const AvatarTask& task, std::string bytes) {
    constexpr std::string_view unreachable = "Não foi possível enviar o avatar";
    constexpr std::string_view invalid = "Resposta inválida";
    auto sent = co_await api::send_upload_avatar(task.session->main_client(), std::move(bytes));
    if (!sent) co_return std::unexpected(std::string(unreachable));
    api::HttpResult& result = *sent;
    if (!result) {
        const api::HttpError& error = result.error();
        if (!error.status) co_return std::unexpected(std::string(unreachable));
        if (api::is_success_status(*error.status)) co_return std::unexpected(std::string(invalid));
        co_return std::unexpected(fmt::format("Erro ao enviar avatar ({})", *error.status));
    }
    if (!api::is_success_status(result->status())) {
        const auto value = api::parse_json_value(result->body);
        co_return std::unexpected(api::extract_api_error(value ? &*value : nullptr)
                                      .value_or(fmt::format("Erro ao enviar avatar ({})", result->status())));
    }
    auto reply = json::read_json_record<api::AvatarResponse>(result->body);
    if (!reply) co_return std::unexpected(std::string(invalid));
    co_return std::optional<std::string>(std::move(reply->avatar_url));
}

asio::awaitable<AvatarResult> send_delete(const AvatarTask& task) {
    constexpr std::string_view unreachable = "Não foi possível remover o avatar";
    auto sent = co_await api::send_delete_avatar(task.session->main_client());
    if (!sent) co_return std::unexpected(std::string(unreachable));
    const api::HttpResult& result = *sent;
    // The body is never read: the status says it all.
    std::optional<int> status = result ? std::optional<int>(result->status()) : result.error().status;
    if (!status) co_return std::unexpected(std::string(unreachable));
    if (!api::is_success_status(*status))
        co_return std::unexpected(fmt::format("Erro ao remover avatar ({})", *status));
    co_return std::optional<std::string>();
}

// The mark belongs to the upload, not to the account: it shows from the start even when another
// account has signed in meanwhile, as the end of the upload clears it whoever is signed in then.
void show_uploading(const AvatarTask& task) {
    base::post_to_ui([controller = task.controller] {
        if (!ui::detail::on_ui_thread()) return;
        if (const auto held = controller.lock()) held->set_uploading(true);
    });
}

// The common end of both tasks: on success the stored user takes the reply to `request`, and the page
// shows the picture the stored user then holds (this one, or a newer reply's that overtook it).
void finish_avatar_change(const AvatarTask& task, core::state::AccountRequest request, AvatarResult result) {
    // A reply to another session (signed out or switched meanwhile) stores and shows nothing: the
    // picture or its failure would land on the other account. Only the busy mark ends.
    std::optional<api::AuthUserInfo> stored;
    if (result)
        stored = task.stored_user->change_user_of_session(*task.session, request,
                                                          [&](api::AuthUserInfo& user) { user.avatar_url = *result; });
    else
        avatar_controller_log().warn("Avatar change failed: {}", result.error());
    std::expected<std::string, std::string> shown =
        !result  ? std::unexpected(std::move(result.error()))
        : stored ? std::expected<std::string, std::string>(stored->avatar_url.value_or(std::string()))
                 : std::expected<std::string, std::string>(result->value_or(std::string()));
    base::post_to_ui([controller = task.controller, session = task.session, shown = std::move(shown)] {
        if (!ui::detail::on_ui_thread()) return;
        if (const auto held = controller.lock()) held->finish(session, shown);
    });
}

// A change that failed before anything was sent.
void finish_unsent(const AvatarTask& task, std::string failure) {
    finish_avatar_change(task, {}, std::unexpected(std::move(failure)));
}

asio::awaitable<void> upload_avatar(AvatarTask task, std::filesystem::path path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kMaxAvatarBytes) {
        finish_unsent(task, std::string(kTooLarge));
        co_return;
    }
    show_uploading(task);
    // Off the network workers: the picture may sit on a slow disk.
    // Named, not a temporary of the co_await: GCC 12 destroys such a temporary twice.
    auto read = [path] { return read_avatar_file(path); };
    auto bytes = co_await task.runtime->run_blocking(std::move(read), "avatar file read");
    if (!bytes) {
        finish_unsent(task, std::move(bytes.error()));
        co_return;
    }
    if (ended_before_sending(task)) co_return;
    // Numbered as it leaves, so a fetch of the user sent before it cannot take the new picture back.
    const core::state::AccountRequest request = task.stored_user->ask();
    finish_avatar_change(task, request, co_await send_upload(task, std::move(*bytes)));
}

asio::awaitable<void> delete_avatar(AvatarTask task) {
    if (ended_before_sending(task)) co_return;
    const core::state::AccountRequest request = task.stored_user->ask();
    finish_avatar_change(task, request, co_await send_delete(task));
}

}  // namespace

std::shared_ptr<const app::Session> avatar_session(const core::state::ConfigFile& config,
                                                   const app::SessionSource& sessions) {
    auto session = sessions.current();
    if (!session) return nullptr;
    if (config.read([&](const core::state::config::LauncherConfig& c) {
            return core::state::config::account_settings_of(c, session->user_id()).offline_mode;
        }))
        return nullptr;
    return session;
}

std::expected<std::string, std::string> read_avatar_file(const std::filesystem::path& path) {
    // Non-blocking, so a pipe or device swapped in after the check cannot hold the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::unexpected(fmt::format("Não foi possível ler o arquivo: {}", system_error_text(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(std::string(kTooLarge));
    }
    // One byte more than allowed tells a file that grew since the size was read.
    std::string bytes(kMaxAvatarBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(fmt::format("Não foi possível ler o arquivo: {}", system_error_text(error)));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (filled > kMaxAvatarBytes) return std::unexpected(std::string(kTooLarge));
    bytes.resize(filled);
    return bytes;
}

std::shared_ptr<AvatarController> AvatarController::create(ProfileState& page, AvatarLinks links) {
    auto controller = std::make_shared<AvatarController>(page, std::move(links));
    controller->connect();
    return controller;
}

AvatarController::AvatarController(ProfileState& page, AvatarLinks links) : m_page(page), m_links(std::move(links)) {}

void AvatarController::connect() {
    const auto self = shared_from_this();
    m_page.on_change_avatar().set_handler(ui::bind(self, &AvatarController::change_avatar));
    m_page.on_remove_avatar().set_handler(ui::bind(self, &AvatarController::remove_avatar));
}

void AvatarController::busy_until_account_ends(const app::Session& session) {
    // A picture on its way for the account that left no longer holds the page busy.
    m_busy_ends = session.scope().on_end_while_held([weak = weak_from_this()] {
        if (const auto held = weak.lock()) held->set_uploading(false);
    });
}

void AvatarController::change_avatar() {
    auto session = avatar_session(*m_links.config, *m_links.sessions);
    if (!session || !m_links.file_chooser) return;
    const ui::FileChooserRequest request{.title = QStringLiteral("Escolher foto do perfil"),
                                         .filters = {QStringLiteral("Imagens (*.png *.jpg *.jpeg *.webp)")}};
    // The pick belongs to the account that asked: one made after a sign-out or a switch uploads nothing.
    const std::shared_ptr<const app::Session> asked = session;
    busy_until_account_ends(*asked);
    app::choose_in_scope(*m_links.file_chooser, asked, request,
                         [task = AvatarTask{weak_from_this(), m_links.stored_user, std::move(session), m_links.runtime},
                          runtime = m_links.runtime](std::optional<std::filesystem::path> path) mutable {
                             if (!path) return;  // cancelled: nothing to say
                             runtime->spawn(upload_avatar(std::move(task), std::move(*path)));
                         });
}

void AvatarController::remove_avatar() {
    auto session = avatar_session(*m_links.config, *m_links.sessions);
    if (!session) return;
    busy_until_account_ends(*session);
    m_links.runtime->spawn(
        delete_avatar(AvatarTask{weak_from_this(), m_links.stored_user, std::move(session), m_links.runtime}));
}

void AvatarController::set_uploading(bool busy) {
    m_page.set_profile_upload_busy(busy);
    if (!busy) m_busy_ends = {};
}

void AvatarController::finish(const std::shared_ptr<const app::Session>& session,
                              const std::expected<std::string, std::string>& result) {
    // The change that showed the busy mark has ended, whoever is signed in now.
    set_uploading(false);
    if (!(session && session->scope().live())) {
        avatar_controller_log().info("Avatar reply dropped: the session changed meanwhile");
        return;
    }
    if (result) {
        m_links.user->show_avatar(*result);
        return;
    }
    m_links.toasts->show(ui::Toast{"system", "!", "FOTO DO PERFIL", "Não foi possível atualizar a foto", result.error(),
                                   std::nullopt, std::nullopt});
}

}  // namespace halvenport::profile
