#include "api/session_token.hpp"

namespace halvenport::api {

std::string bearer_value(const SessionToken& token) {
    std::string value = "Bearer ";
    value += token.m_value;
    return value;
}

std::expected<HttpHeaders, RequestError> bearer_header(const SessionToken& token) {
    std::string value = bearer_value(token);
    if (!is_valid_header_value(value)) return std::unexpected(RequestError(std::string(kInvalidTokenHeader)));
    return HttpHeaders{{"Authorization", std::move(value)}};
}

}  // namespace halvenport::api
