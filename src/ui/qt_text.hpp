#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

namespace halvenport::ui {

// The launcher's own UTF-8 text as Qt text.
inline QString qtext(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A file system path as Qt text; bytes that are not UTF-8 become U+FFFD.
inline QString path_text(const std::filesystem::path& path) {
    return QString::fromUtf8(path.native());
}

}  // namespace halvenport::ui
