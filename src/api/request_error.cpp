/*
 * Walks a RequestError's chain of causes, to print it or to compare it with another.
 */
#include "api/request_error.hpp"

namespace halvenport::api {

std::string RequestError::detailed() const {
    std::string text = m_message;
    for (const RequestError* cause = m_cause.get(); cause != nullptr; cause = cause->m_cause.get()) {
        text += ": ";
        text += cause->m_message;
    }
    return text;
}

bool RequestError::operator==(const RequestError& other) const {
    if (m_message != other.m_message) return false;
    // Where one chain ends, the other must end too, so a prefix of a longer chain is unequal.
    if (!m_cause || !other.m_cause) return !m_cause && !other.m_cause;
    return *m_cause == *other.m_cause;
}

}  // namespace halvenport::api
