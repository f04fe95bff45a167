#pragma once

#include "api/http_client.hpp"
#include "api/request_error.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace halvenport::api {

// The backend's own wording of a failure: the "error" member of an object when it is a JSON string.
// Nothing for no value (a body that was not JSON), another kind of value, an absent member, or a member
// that is null, a number or anything else but a string. Serves both free-form value types.
template <class Json>
std::optional<std::string> extract_api_error(const Json* value) {
    if (value == nullptr || !value->is_object()) return std::nullopt;
    const auto it = value->find("error");
    if (it == value->end() || !it->is_string()) return std::nullopt;
    return it->template get<std::string>();
}

// The body as a free-form JSON value, read by the same rules as every record; nothing when it is not JSON.
std::optional<nlohmann::json> parse_json_value(std::string_view body);

// The "error" member of a body read as `ApiErrorResponse`; nothing when the body is not such an object
// or carries no text.
std::optional<std::string> error_response_text(std::string_view body);

// A failure reply of the achievement and statistics routes: its "error" member, else "Erro HTTP {}".
RequestError read_api_error(const HttpResponse& response);

// The wish-list routes' failure text: the backend's own wording, else "Falha na lista de desejos".
std::string wishlist_error_text(std::optional<std::string> text);

}  // namespace halvenport::api
