#pragma once

#include <memory>
#include <string>

namespace halvenport::api {

// The failure of a backend request: the sentence the user sees, and the failure behind it for the logs.
class RequestError {
public:
    explicit RequestError(std::string message) : m_message(std::move(message)) {}
    RequestError(std::string message, RequestError cause)
        : m_message(std::move(message)), m_cause(std::make_shared<const RequestError>(std::move(cause))) {}

    // The plain rendering: what a window or toast shows.
    const std::string& message() const { return m_message; }
    // The failure behind the message, if any.
    const RequestError* cause() const { return m_cause.get(); }
    // The message followed by every cause, joined with ": "; for logs only.
    std::string detailed() const;

    bool operator==(const RequestError& other) const;

private:
    std::string m_message;
    std::shared_ptr<const RequestError> m_cause;
};

}  // namespace halvenport::api
