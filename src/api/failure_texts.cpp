/*
 * Words a failure status by the row's rule, with the filled template as the fallback under each
 * rule.
 */
#include "api/failure_texts.hpp"

#include "api/status.hpp"

namespace halvenport::api {

std::string fill_status(std::string_view status_template, int status) {
    std::string text(status_template);
    // Only the first "{}" is filled; a template without one, such as "Falha na lista de desejos",
    // comes back unchanged.
    if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, status_text(status));
    return text;
}

RequestError status_failure(const FailureTexts& texts, int status, const std::optional<std::string>& error_member) {
    if (texts.rule == StatusRule::error_member && error_member) return RequestError(*error_member);
    if (texts.rule == StatusRule::status_mapping) {
        for (const StatusSentence& sentence : texts.mapped) {
            // Unused slots hold status 0 and an empty text, which must not become the message.
            if (sentence.status == status && !sentence.text.empty()) return RequestError(std::string(sentence.text));
        }
    }
    return RequestError(fill_status(texts.status_template, status));
}

}  // namespace halvenport::api
