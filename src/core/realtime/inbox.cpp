/*
 * Runs the inbox requests and reduces each reply to a decoded record, a bare success or a worded
 * failure. The public coroutines build a request from the session and pair it with a constant set
 * of texts; a shared sender then transfers it and checks the status. Routes whose answer matters
 * decode the body after that check, while the others drop it. Nothing is stored between calls, and
 * the session is moved down the chain so that its client outlives the transfer.
 */
#include "core/realtime/inbox.hpp"

#include "api/routes.hpp"
#include "api/status.hpp"
#include "json/json.hpp"

#include <string>

namespace halvenport::core::realtime::inbox {

namespace {

// The texts of one route. `invalid_reply` empty: the reader's error stands alone.
struct InboxRoute {
    // The message when the request cannot be built or its transfer fails without a failure status.
    std::string_view send_failed;
    // A lower-case infinitive phrase, since check_inbox_reply places it right after "Erro ao ".
    std::string_view action;
    std::string_view invalid_reply;

    // Only the transport and invalid-reply sentences are used from here: the reply check words statuses.
    api::FailureTexts failure_texts() const {
        return {.transport = send_failed,
                .invalid_reply = invalid_reply,
                .rule = api::StatusRule::error_member,
                .status_template = {}};
    }
};

constexpr InboxRoute kFetchNotifications{"Não foi possível carregar as notificações", "carregar notificações",
                                         "Resposta inválida das notificações"};
// With invalid_reply empty, an undecodable reply surfaces as "error decoding response body" with
// the reader's text as its cause.
constexpr InboxRoute kMarkNotificationsRead{"Não foi possível atualizar as notificações", "atualizar notificações", ""};
// This route's body is never decoded, so invalid_reply has no use here; the same holds for
// kMarkAnnouncementsRead.
constexpr InboxRoute kDeleteNotifications{"Não foi possível limpar as notificações", "limpar notificações", ""};
constexpr InboxRoute kFetchAnnouncements{"Não foi possível carregar os avisos", "carregar avisos",
                                         "Resposta inválida dos avisos"};
constexpr InboxRoute kMarkAnnouncementsRead{"Não foi possível atualizar os avisos", "atualizar avisos", ""};

// GCC 12 at -O2 mistakes Asio's coroutine frame allocator for a mismatched new/delete pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Sends the request and checks the reply; the whole reply on success.
boost::asio::awaitable<api::RequestResult<api::HttpResponse>> send_checked(const api::SessionApiClient& session,
                                                                           api::BuiltRequest built,
                                                                           const InboxRoute& route) {
    // `session` and `route` are references held across the suspension below: the awaiting caller
    // keeps the session in its own frame, and the routes are constants with static storage.
    const api::FailureTexts texts = route.failure_texts();
    if (!built) co_return std::unexpected(api::build_error(built.error(), texts));
    api::HttpResult result = co_await session.api.client.send(std::move(*built));
    if (!result) {
        // A failure status whose body broke off is still judged by the reply check, without a body.
        if (result.error().status && !api::is_success_status(*result.error().status)) {
            // The body stays empty, so the check finds no error member and gives its status
            // sentence. Because the status is known not to be a success, `checked` surely holds an
            // error and reading it is valid.
            api::HttpResponse head_only;
            head_only.head.status = *result.error().status;
            auto checked = check_inbox_reply(head_only, route.action);
            co_return std::unexpected(std::move(checked.error()));
        }
        // Also taken when a 2xx head arrived but the body broke off: the transfer then counts as
        // failed, even for routes that ignore the body.
        co_return std::unexpected(api::transfer_error(result.error(), texts));
    }
    if (auto checked = check_inbox_reply(*result, route.action); !checked)
        co_return std::unexpected(std::move(checked.error()));
    co_return std::move(*result);
}

template <class Reply>
boost::asio::awaitable<api::RequestResult<Reply>> request_checked(api::SessionApiClient session,
                                                                  api::BuiltRequest built, const InboxRoute& route) {
    // Only a reply with a success status comes back from here, so an error body is never decoded
    // as `Reply`.
    auto reply = co_await send_checked(session, std::move(built), route);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto decoded = json::read_json_record<Reply>(reply->body);
    if (!decoded) {
        // Causes nest from general to specific. For announcements the chain is "Resposta inválida
        // dos avisos", then "error decoding response body", then the reader's own text.
        api::RequestError cause("error decoding response body", api::RequestError(decoded.error().to_string()));
        if (route.invalid_reply.empty()) co_return std::unexpected(std::move(cause));
        co_return std::unexpected(api::RequestError(std::string(route.invalid_reply), std::move(cause)));
    }
    co_return std::move(*decoded);
}

boost::asio::awaitable<api::RequestResult<void>> request_unread(api::SessionApiClient session, api::BuiltRequest built,
                                                                const InboxRoute& route) {
    // Waits for the complete reply although just its status counts; the body is discarded with
    // `reply`.
    auto reply = co_await send_checked(session, std::move(built), route);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return api::RequestResult<void>{};
}

}  // namespace

api::RequestResult<void> check_inbox_reply(const api::HttpResponse& reply, std::string_view action) {
    const int status = reply.status();
    if (api::is_success_status(status)) return {};
    // A body that is not JSON, or has no error member, falls through to the status sentence, so a
    // proxy's HTML page never reaches the user.
    if (auto body = json::read_json_record<api::ApiError>(reply.body); body && body->error)
        return std::unexpected(api::RequestError(std::move(*body->error)));
    // For example, action "limpar notificações" with status 404 gives "Erro ao limpar notificações
    // (HTTP 404 Not Found)".
    return std::unexpected(
        api::RequestError("Erro ao " + std::string(action) + " (HTTP " + api::status_text(status) + ")"));
}

boost::asio::awaitable<api::RequestResult<api::Page<api::NotificationItem>>> fetch_notifications_page(
    api::SessionApiClient session) {
    // The route reads the base URL and token, so it must run before `session` is moved in the next
    // statement; every operation below keeps this order.
    auto built = api::routes::notifications(session.api.base_url, session.token);
    co_return co_await request_checked<api::Page<api::NotificationItem>>(std::move(session), std::move(built),
                                                                         kFetchNotifications);
}

boost::asio::awaitable<api::RequestResult<api::UnreadResponse>> mark_notifications_read(api::SessionApiClient session) {
    auto built = api::routes::notifications_read(session.api.base_url, session.token);
    // The unread reply is decoded and returned, so here a 2xx status with a malformed body is
    // still a failure.
    co_return co_await request_checked<api::UnreadResponse>(std::move(session), std::move(built),
                                                            kMarkNotificationsRead);
}

boost::asio::awaitable<api::RequestResult<void>> delete_notifications(api::SessionApiClient session) {
    auto built = api::routes::notifications_clear(session.api.base_url, session.token);
    co_return co_await request_unread(std::move(session), std::move(built), kDeleteNotifications);
}

boost::asio::awaitable<api::RequestResult<api::Page<api::AnnouncementItem>>> fetch_announcements_page(
    api::SessionApiClient session) {
    auto built = api::routes::announcements(session.api.base_url, session.token);
    co_return co_await request_checked<api::Page<api::AnnouncementItem>>(std::move(session), std::move(built),
                                                                         kFetchAnnouncements);
}

boost::asio::awaitable<api::RequestResult<void>> mark_announcements_read(api::SessionApiClient session) {
    auto built = api::routes::announcements_read(session.api.base_url, session.token);
    // Success means that the server answered 2xx and the transfer completed; nothing in the
    // reply's content is looked at.
    co_return co_await request_unread(std::move(session), std::move(built), kMarkAnnouncementsRead);
}

#pragma GCC diagnostic pop

}  // namespace halvenport::core::realtime::inbox
