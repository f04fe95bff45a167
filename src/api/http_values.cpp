// Requests, headers and transfer errors as plain values, without the engine that sends them.

#include "api/http_client.hpp"

#include "base/text.hpp"

#include <algorithm>

namespace halvenport::api {

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (base::equals_ignoring_ascii_case(key, name)) return value;
    }
    return std::nullopt;
}

bool is_valid_header_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte != 127);
    });
}

HttpRequest json_request(std::string method, std::string url, std::string json_body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(json_body);
    request.content_type = "application/json";
    return request;
}

std::string_view HttpError::user_sentence() const {
    switch (kind) {
        case Kind::Request:
            return "Não foi possível conectar ao servidor";
        case Kind::Timeout:
            return "O servidor não respondeu a tempo";
        case Kind::Body:
            return "A resposta do servidor foi interrompida";
        case Kind::Cancelled:
            return "Transferência cancelada";
        case Kind::Paused:
            return "Transferência pausada";
        case Kind::Aborted:
            return "Transferência interrompida";
    }
    return "Não foi possível conectar ao servidor";
}

RequestError HttpError::to_error() const {
    // The user reads the sentence; the address and the library's words stay below it, for the log.
    RequestError cause = detail.empty() ? RequestError(message) : RequestError(message, RequestError(detail));
    return RequestError(std::string(user_sentence()), std::move(cause));
}

}  // namespace halvenport::api
