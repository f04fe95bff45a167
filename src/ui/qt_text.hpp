#pragma once

#include <QString>

#include <string_view>

namespace halvenport::ui {

// The launcher's own UTF-8 text as Qt text.
inline QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace halvenport::ui
