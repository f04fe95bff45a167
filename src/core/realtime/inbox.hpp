#pragma once

// The inbox routes of the backend: the signed-in user's notifications and the platform notices
// (announcements). Every reply goes through one check, so each route words its failures alike.

#include "api/api_client.hpp"
#include "api/http_client.hpp"
#include "api/records/social_records.hpp"
#include "api/request.hpp"
#include "api/session_api_client.hpp"

#include <boost/asio/awaitable.hpp>

#include <string_view>

namespace halvenport::core::realtime::inbox {

// A 2xx reply passes. Any other status fails with the body's `error` text when the body is an object
// that has one, else "Erro ao {action} (HTTP {status})", as "Erro ao carregar avisos (HTTP 404 Not Found)".
api::RequestResult<void> check_inbox_reply(const api::HttpResponse& reply, std::string_view action);

// GET /api/notifications. Failures: "Não foi possível carregar as notificações" (with its cause), the
// reply check's text, or "Resposta inválida das notificações" (with its cause).
boost::asio::awaitable<api::RequestResult<api::Page<api::NotificationItem>>> fetch_notifications_page(
    api::SessionApiClient session);

// POST /api/notifications/read with "{}". A body that is not an unread reply fails with the reader's own
// error, without a sentence.
boost::asio::awaitable<api::RequestResult<api::UnreadResponse>> mark_notifications_read(api::SessionApiClient session);

// DELETE /api/notifications; the reply body is not read.
boost::asio::awaitable<api::RequestResult<void>> delete_notifications(api::SessionApiClient session);

// GET /api/announcements. Failures: "Não foi possível carregar os avisos" (with its cause), the reply
// check's text, or "Resposta inválida dos avisos" (with its cause).
boost::asio::awaitable<api::RequestResult<api::Page<api::AnnouncementItem>>> fetch_announcements_page(
    api::SessionApiClient session);

// POST /api/announcements/read without a body; the reply body is not read.
boost::asio::awaitable<api::RequestResult<void>> mark_announcements_read(api::SessionApiClient session);

}  // namespace halvenport::core::realtime::inbox
