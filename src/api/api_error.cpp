/*
 * Turns reply bodies into error texts: the body is read as JSON, the backend's own "error" text is
 * preferred, and without it the caller gets nothing or a fixed wording.
 */
#include "api/api_error.hpp"

#include "api/failure_texts.hpp"
#include "api/records/account.hpp"
#include "json/value.hpp"

namespace halvenport::api {

std::optional<nlohmann::json> parse_json_value(std::string_view body) {
    auto value = json::read_json_record<nlohmann::json>(body);
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::optional<std::string> error_response_text(std::string_view body) {
    auto reply = json::read_json_record<ApiErrorResponse>(body);
    if (!reply) return std::nullopt;
    return std::move(reply->error);
}

RequestError read_api_error(const HttpResponse& response) {
    const std::optional<nlohmann::json> value = parse_json_value(response.body);
    // A body that is not JSON goes in as a null pointer, which yields no text; like {"error": 5},
    // it ends in the status wording below.
    if (auto text = extract_api_error(value ? &*value : nullptr)) return RequestError(std::move(*text));
    return RequestError(fill_status("Erro HTTP {}", response.status()));
}

std::string wishlist_error_text(std::optional<std::string> text) {
    return text ? std::move(*text) : std::string("Falha na lista de desejos");
}

}  // namespace halvenport::api
