#pragma once

#include <cstddef>
#include <string>

namespace halvenport::json {

// Why a document did not read: the message, the line (from 1) and the column (the bytes of that line
// consumed when reading stopped). Callers that show a cause chain use `to_string()`.
struct JsonReadError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message} at line {line} column {column}"
    std::string to_string() const;

    friend bool operator==(const JsonReadError&, const JsonReadError&) = default;
};

// Why a record could not be written (only a path that is not valid UTF-8 can cause it).
struct JsonWriteError {
    std::string message;

    friend bool operator==(const JsonWriteError&, const JsonWriteError&) = default;
};

}  // namespace halvenport::json
