#pragma once

// Small helpers of the configuration tests: users, and whole-file reads and writes.

#include "api/records/account.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace halvenport::test {

inline api::AuthUserInfo make_user(std::string id, std::string username = "") {
    api::AuthUserInfo info;
    info.username = username.empty() ? "name-" + id : std::move(username);
    info.email = info.username + "@example.com";
    info.id = std::move(id);
    return info;
}

// The same user as make_user gives, as the file holds it (required keys only).
inline std::string user_json(std::string_view id) {
    return fmt::format(R"({{"id": "{0}", "username": "name-{0}", "email": "name-{0}@example.com"}})", id);
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void spit(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace halvenport::test
