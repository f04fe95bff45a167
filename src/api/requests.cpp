/*
 * Pairs a route with a set of failure texts, awaits the transfer and shapes the reply for the
 * caller. The plain calls go through request_json; the session checks share judge_session, and the
 * send_ functions share send_built and leave the verdict to their caller. Calls with special
 * replies use send_request or the client directly and judge the rest themselves. The public
 * functions take their parameters by value, so the coroutine frame owns them while a transfer is
 * pending.
 */
#include "api/requests.hpp"

#include "api/api_error.hpp"
#include "api/charset.hpp"
#include "api/status.hpp"
#include "json/value.hpp"

namespace halvenport::api {

// The route copies login and password into the request before request_json starts, so the transfer
// does not depend on these parameters.
RequestTask<AuthResponse> login_request(ApiClient api, std::string login, std::string password) {
    co_return co_await request_json<AuthResponse>(api.client, routes::login(api.base_url, login, password),
                                                  failure_texts(RequestFunction::login_request));
}

RequestTask<AuthResponse> register_request(ApiClient api, std::string username, std::string email, std::string password,
                                           std::optional<std::string> invite_code) {
    co_return co_await request_json<AuthResponse>(
        api.client, routes::register_account(api.base_url, username, email, password, invite_code),
        failure_texts(RequestFunction::register_request));
}

namespace {

// Only these two codes end a session: a 401 or 403 gives true, while a 404 or 500 gives false and
// leaves the stored session's fate open.
constexpr bool refuses_session(int status) {
    return status == 401 || status == 403;
}

// GET /api/users/me judged as send_request judges a reply, keeping whether the server refused the token.
asio::awaitable<std::expected<AuthUserInfo, SessionCheckFailure>> judge_session(SessionApiClient session,
                                                                                const FailureTexts& texts) {
    auto built = routes::users_me(session.api.base_url, session.token);
    // The refused flag keeps its default of false here: nothing was sent, so the server cannot
    // have refused the token.
    if (!built) co_return std::unexpected(SessionCheckFailure{build_error(built.error(), texts)});
    HttpResult response = co_await session.api.client.send(std::move(*built));
    if (!response) {
        // A transfer may fail with or without a status. A 401 head whose body broke off still
        // counts as a refusal; a timeout before any head has no status and does not.
        const std::optional<int> status = response.error().status;
        co_return std::unexpected(
            SessionCheckFailure{transfer_error(response.error(), texts), status && refuses_session(*status)});
    }
    if (const int status = response->status(); !is_success_status(status)) {
        std::optional<std::string> member;
        // Under any other rule the body is ignored and the text comes from the status alone.
        if (texts.rule == StatusRule::error_member) member = error_response_text(response->body);
        co_return std::unexpected(SessionCheckFailure{status_failure(texts, status, member), refuses_session(status)});
    }

    const auto content_type = response->header("content-type");
    // The body is decoded by the charset its content-type names before the JSON is read. A missing
    // header, or one without a charset, passes an empty charset name to decode_text.
    const std::string text = decode_text(response->body, content_type_charset(content_type.value_or("")).value_or(""));
    // Both shapes are read from the same decoded text, the wrapper first. The bare object is tried
    // only when the wrapper does not fit, and a body that fits neither ends in the invalid_shape
    // sentence, without the reader's reason.
    if (auto wrapped = json::read_json_record<MeWrapper>(text)) co_return std::move(wrapped->user);
    if (auto bare = json::read_json_record<AuthUserInfo>(text)) co_return std::move(*bare);
    co_return std::unexpected(SessionCheckFailure{RequestError(std::string(texts.invalid_shape))});
}

// Drops the refused flag and keeps the error, for callers that only show a message.
RequestTask<AuthUserInfo> check_session(SessionApiClient session, const FailureTexts& texts) {
    auto checked = co_await judge_session(std::move(session), texts);
    if (!checked) co_return std::unexpected(std::move(checked.error().error));
    co_return std::move(*checked);
}

}  // namespace

// Differs from refresh_owned_games in its texts alone; the request and the judgement are the same.
RequestTask<AuthUserInfo> validate_session(SessionApiClient session) {
    co_return co_await check_session(std::move(session), failure_texts(RequestFunction::validate_session));
}

RequestTask<AuthUserInfo> refresh_owned_games(SessionApiClient session) {
    co_return co_await check_session(std::move(session), failure_texts(RequestFunction::refresh_owned_games));
}

// Goes to judge_session directly, since check_session would lose the refused flag that this caller
// needs.
asio::awaitable<std::expected<AuthUserInfo, SessionCheckFailure>> check_stored_session(SessionApiClient session) {
    co_return co_await judge_session(std::move(session), failure_texts(RequestFunction::refresh_owned_games));
}

RequestTask<FullProfileData> fetch_profile(SessionApiClient session, std::string user_id) {
    // The reference points into session, which lives in this coroutine's frame, so it stays valid
    // across the suspension.
    const ApiClient& api = session.api;
    co_return co_await request_json<FullProfileData>(api.client, routes::profile(api.base_url, session.token, user_id),
                                                     failure_texts(RequestFunction::fetch_profile));
}

RequestTask<FullProfileComment> post_profile_comment(SessionApiClient session, std::string user_id,
                                                     std::string comment) {
    const ApiClient& api = session.api;
    co_return co_await request_json<FullProfileComment>(
        api.client, routes::post_comment(api.base_url, session.token, user_id, comment),
        failure_texts(RequestFunction::post_profile_comment));
}

RequestTask<FullProfileData> save_profile(SessionApiClient session, std::string display_name, std::string bio,
                                          std::string country) {
    // The three texts are present even when empty, so clearing the bio sends an empty string. Only
    // the avatar, given as nullopt, becomes null.
    const routes::ProfileUpdate update{.display_name = std::move(display_name),
                                       .bio = std::move(bio),
                                       .country = std::move(country),
                                       .avatar_url = std::nullopt};
    const ApiClient& api = session.api;
    co_return co_await request_json<FullProfileData>(api.client,
                                                     routes::update_profile(api.base_url, session.token, update),
                                                     failure_texts(RequestFunction::save_profile));
}

namespace {

// The result has two layers: nullopt means that nothing was sent, while an HttpResult holding an
// error means that the transfer was tried and failed. Callers must check the outer layer first.
SentRequest send_built(HttpClient client, BuiltRequest built) {
    if (!built) co_return std::nullopt;
    co_return co_await client.send(std::move(*built));
}

}  // namespace

SentRequest send_users_me(SessionApiClient session) {
    auto built = routes::users_me(session.api.base_url, session.token);
    // The request is complete before the client is moved out of session, and nothing reads the
    // session afterwards.
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

SentRequest send_logout(SessionApiClient session, bool everywhere) {
    // The two routes differ only in their path, so the flag decides nothing but how far the logout
    // reaches.
    auto built = everywhere ? routes::logout_all(session.api.base_url, session.token)
                            : routes::logout(session.api.base_url, session.token);
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

SentRequest send_delete_comment(SessionApiClient session, std::string comment_id) {
    // The route trims, shortens and encodes this id instead of refusing it, unlike the store and
    // wishlist ids.
    auto built = routes::delete_comment(session.api.base_url, session.token, comment_id);
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

SentRequest send_upload_avatar(SessionApiClient session, std::string image_bytes) {
    // The image can be large, so its bytes are moved along into the request body. image_bytes must
    // not be read after this.
    auto built = routes::upload_avatar(session.api.base_url, session.token, std::move(image_bytes));
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

SentRequest send_delete_avatar(SessionApiClient session) {
    auto built = routes::delete_avatar(session.api.base_url, session.token);
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

SentRequest send_claim_starter(SessionApiClient session) {
    auto built = routes::claim_starter(session.api.base_url, session.token);
    co_return co_await send_built(std::move(session.api.client), std::move(built));
}

// Takes a plain ApiClient: the catalog is asked for without a session header.
RequestTask<std::vector<StoreGame>> fetch_store_catalog(ApiClient api) {
    co_return co_await request_json<std::vector<StoreGame>>(api.client, routes::store_catalog(api.base_url),
                                                            failure_texts(RequestFunction::fetch_store_catalog));
}

RequestTask<StoreGame> fetch_store_game(ApiClient api, std::string game_id) {
    // A game id of "", "." or ".." fails while the route is built, so the caller gets the build
    // error and no request goes out.
    co_return co_await request_json<StoreGame>(api.client, routes::store_game(api.base_url, game_id),
                                               failure_texts(RequestFunction::fetch_store_game));
}

// The reply must be a JSON array of items; any other shape becomes the decode error of
// request_json.
RequestTask<std::vector<InventoryItem>> fetch_inventory(SessionApiClient session) {
    co_return co_await request_json<std::vector<InventoryItem>>(session.api.client,
                                                                routes::inventory(session.api.base_url, session.token),
                                                                failure_texts(RequestFunction::fetch_inventory));
}

namespace {

// Lives at namespace scope because transfer_error and decode_reply take the texts by reference.
// The template serves a failure head whose body was lost; add_game words complete refusals by
// hand.
const FailureTexts kAddGameTexts{.transport = "Não foi possível conectar ao servidor para adquirir o jogo",
                                 .invalid_reply = "Resposta inválida ao adquirir o jogo",
                                 .rule = StatusRule::error_member,
                                 .status_template = "Erro HTTP {}"};

}  // namespace

RequestTask<AuthUserInfo> add_game(SessionApiClient session, std::string game_id) {
    const ApiClient& api = session.api;
    BuiltRequest built = routes::add_game(api.base_url, session.token, game_id);
    if (!built) co_return std::unexpected(build_error(built.error(), kAddGameTexts));
    HttpResult result = co_await api.client.send(std::move(*built));
    // A broken transfer still goes by its status, if one arrived: without a status the connection
    // sentence is given, after a success head the invalid-reply one.
    if (!result) co_return std::unexpected(transfer_error(result.error(), kAddGameTexts));
    const int status = result->status();
    if (!is_success_status(status)) {
        // The refusal names the bare code ("Erro HTTP 402"), not the reason phrase.
        if (auto text = error_response_text(result->body)) co_return std::unexpected(RequestError(std::move(*text)));
        co_return std::unexpected(RequestError("Erro HTTP " + std::to_string(status)));
    }
    // The server has already accepted the game at this point, so a decode error here does not show
    // that the game was not added.
    co_return decode_reply<AuthUserInfo>(result->body, kAddGameTexts);
}

RequestTask<std::vector<std::string>> fetch_wishlist(SessionApiClient session) {
    const ApiClient& api = session.api;
    co_return co_await request_json<std::vector<std::string>>(api.client, routes::wishlist(api.base_url, session.token),
                                                              failure_texts(RequestFunction::fetch_wishlist));
}

RequestTask<void> set_wishlist_entry(SessionApiClient session, std::string game_id, bool add) {
    const ApiClient& api = session.api;
    BuiltRequest built = add ? routes::wishlist_add(api.base_url, session.token, game_id)
                             : routes::wishlist_remove(api.base_url, session.token, game_id);
    // An id that cannot be a path segment is refused before sending, in the same words as a refusal.
    if (!built) co_return std::unexpected(RequestError(wishlist_error_text(std::nullopt)));
    // A built request takes the shared path, where a failure status is worded by the table for
    // set_wishlist_entry.
    auto response =
        co_await send_request(api.client, std::move(built), failure_texts(RequestFunction::set_wishlist_entry));
    if (!response) co_return std::unexpected(std::move(response.error()));
    co_return RequestResult<void>{};
}

RequestTask<nlohmann::json> fetch_store_reviews(ApiClient api, std::string game_id) {
    const FailureTexts& texts = failure_texts(RequestFunction::fetch_store_reviews);
    auto response = co_await send_request(api.client, routes::store_reviews(api.base_url, game_id), texts);
    if (!response) co_return std::unexpected(std::move(response.error()));
    // Parsed as a generic value instead of a record, since no fixed shape is required. A parse
    // failure carries only the invalid-reply sentence, without the cause that decode_error would
    // attach.
    auto value = parse_json_value(response->body);
    if (!value) co_return std::unexpected(RequestError(std::string(texts.invalid_reply)));
    co_return std::move(*value);
}

// The game id is placed in the path as a whole segment, so an id that cannot be one fails before
// sending.
RequestTask<GameAchievements> fetch_game_achievements(SessionApiClient session, std::string game_id) {
    const ApiClient& api = session.api;
    co_return co_await request_json<GameAchievements>(api.client,
                                                      routes::achievements(api.base_url, session.token, game_id),
                                                      failure_texts(RequestFunction::fetch_game_achievements));
}

namespace {

// Passed by reference into send_request, so it must outlive the transfer; namespace scope ensures
// that.
const FailureTexts kSsoCodeTexts{.transport = "Sem conexão com a API",
                                 .invalid_reply = "Resposta de SSO inválida",
                                 .rule = StatusRule::status_template,
                                 .status_template = "SSO indisponível (HTTP {})"};

}  // namespace

RequestTask<std::string> request_sso_code(SessionApiClient session, std::string target_origin) {
    auto response = co_await send_request(
        session.api.client, routes::sso_code(session.api.base_url, session.token, target_origin), kSsoCodeTexts);
    if (!response) co_return std::unexpected(std::move(response.error()));
    auto reply = json::read_json_record<nlohmann::json>(response->body);
    // A body that is not readable JSON shows the reader's own text, while JSON of the wrong shape
    // shows the table's sentence.
    if (!reply) co_return std::unexpected(RequestError(reply.error().to_string()));
    // Members are looked up only in an object; for any other value the end iterator stands for "no
    // code".
    const auto code = reply->is_object() ? reply->find("code") : reply->end();
    // The order of the tests matters: code may be dereferenced only once it is known not to be
    // end, and get would throw on a non-string. So [], {} and {"code": 7} all give "Resposta de
    // SSO inválida".
    if (!reply->is_object() || code == reply->end() || !code->is_string())
        co_return std::unexpected(RequestError(std::string(kSsoCodeTexts.invalid_reply)));
    co_return code->get<std::string>();
}

namespace {

// Both sentences are the same, so a missing answer and a success head with a broken body read
// alike to the user.
const FailureTexts kPlaytimeTexts{.transport = "Não foi possível registrar o tempo de jogo",
                                  .invalid_reply = "Não foi possível registrar o tempo de jogo",
                                  .rule = StatusRule::status_template,
                                  .status_template = "Erro ao registrar tempo de jogo ({})"};

}  // namespace

RequestTask<void> report_playtime(SessionApiClient session, std::string game_id, std::uint64_t seconds) {
    // The route caps the seconds before they are written, so the amount sent can be smaller than
    // the one passed in.
    auto sent = co_await send_request(session.api.client,
                                      routes::report_playtime(session.api.base_url, session.token, game_id, seconds),
                                      kPlaytimeTexts);
    if (!sent) co_return std::unexpected(std::move(sent.error()));
    // Success rests on the status; the reply's content is not decoded.
    co_return RequestResult<void>{};
}

}  // namespace halvenport::api
