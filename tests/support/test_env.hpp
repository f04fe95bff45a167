#pragma once

// Small helpers shared by tests: scoped environment variables, temporary directories and a
// capture of the log records written while it lives.

#include "base/log_filter.hpp"
#include "base/logging.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace halvenport::test {

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The whole file; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hp-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Tests make directories read-only; give write access back so everything can go.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A directory of this process's own, removed at exit: fixtures that name their folders after the
// test stay apart from the same test running in another process.
inline const std::filesystem::path& process_temp_dir() {
    static const TempDir dir;
    return dir.path();
}

// Routes every log record into a file of its own until destroyed.
class LogCapture {
public:
    LogCapture() : m_guard(base::init_logging_at(m_dir.path(), *base::LogFilter::parse("debug"), false)) {}

    // Everything logged so far.
    std::string text() const {
        base::flush_logs();
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            std::ifstream in(entry.path());
            std::stringstream content;
            content << in.rdbuf();
            all += content.str();
        }
        return all;
    }

    std::size_t count(std::string_view needle) const {
        const std::string all = text();
        std::size_t n = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size())) ++n;
        return n;
    }

private:
    TempDir m_dir;
    base::LogGuard m_guard;
};

}  // namespace halvenport::test
