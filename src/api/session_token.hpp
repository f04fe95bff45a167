#pragma once

#include "api/http_client.hpp"
#include "api/request_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace halvenport::api {

class SessionToken;

inline constexpr std::string_view kInvalidTokenHeader = "Token inválido para cabeçalho HTTP";

// The "Authorization" value every session route sends: "Bearer <token>".
std::string bearer_value(const SessionToken& token);
// The session header, {"Authorization", "Bearer <token>"}; fails when the token cannot stand in a header.
std::expected<HttpHeaders, RequestError> bearer_header(const SessionToken& token);

// The signed-in session's token on its way to a request. It has no stream or format operator and no
// accessor: only the two functions that write the Authorization header read it, so it cannot end up in
// a log line or an error text by accident.
class SessionToken {
public:
    SessionToken() = default;
    explicit SessionToken(std::string value) : m_value(std::move(value)) {}

    // No token: a route that only sends the header when given one sends none.
    bool empty() const { return m_value.empty(); }

private:
    friend std::string bearer_value(const SessionToken& token);
    friend std::expected<HttpHeaders, RequestError> bearer_header(const SessionToken& token);

    std::string m_value;
};

}  // namespace halvenport::api
