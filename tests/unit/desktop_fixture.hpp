#pragma once

// A private home for the desktop-integration tests: HOME and the XDG directories in a temporary
// directory, and stand-ins first on PATH for the desktop's cache programs and xdg-open, each
// recording its arguments as one line of a log.

#include "test_env.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::test {

class DesktopHome {
public:
    DesktopHome()
        : m_home("HOME", m_dir.path().c_str()),
          m_data("XDG_DATA_HOME", nullptr),
          m_config("XDG_CONFIG_HOME", nullptr),
          m_bin("XDG_BIN_HOME", nullptr),
          m_appimage("APPIMAGE", nullptr),
          m_appdir("APPDIR", nullptr),
          m_path("PATH", (stub_dir().string() + ":" + original_path()).c_str()) {
        // The cache program fails, as it may on a desktop without one: nothing may depend on it.
        write_stub("update-desktop-database", 1);
        write_stub("gtk-update-icon-cache", 0);
        write_stub("xdg-open", 0);
    }

    const std::filesystem::path& home() const { return m_dir.path(); }
    std::filesystem::path data() const { return home() / ".local" / "share"; }
    std::filesystem::path config() const { return home() / ".config"; }
    std::filesystem::path applications() const { return data() / "applications"; }
    std::filesystem::path autostart() const { return config() / "autostart"; }
    std::filesystem::path theme() const { return data() / "icons" / "hicolor"; }

    // Names `dir` as the desktop in user-dirs.dirs (in the $HOME form when it lies in the home).
    void name_desktop(const std::filesystem::path& dir) const {
        std::filesystem::create_directories(config());
        const std::string text = dir.string().starts_with(home().string() + "/")
                                     ? "$HOME" + dir.string().substr(home().string().size())
                                     : dir.string();
        std::ofstream(config() / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                   << "XDG_DESKTOP_DIR=\"" << text << "\"\n";
    }

    // The programs run so far, one line each: name and arguments separated by spaces.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(stub_dir() / "calls.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path stub_dir() const { return m_dir.path() / "stubs"; }

private:
    static std::string original_path() {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }

    void write_stub(const std::string& name, int exit_code) const {
        std::filesystem::create_directories(stub_dir());
        const auto file = stub_dir() / name;
        std::ofstream(file) << "#!/bin/sh\n"
                            << "line=\"" << name << "\"\n"
                            << "for a in \"$@\"; do line=\"$line $a\"; done\n"
                            << "printf '%s\\n' \"$line\" >> \"" << (stub_dir() / "calls.log").string() << "\"\n"
                            << "exit " << exit_code << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    TempDir m_dir;
    ScopedEnv m_home, m_data, m_config, m_bin, m_appimage, m_appdir, m_path;
};

// What desktop-file-validate says of a file; empty when it passes without a complaint.
inline std::string desktop_file_complaints(const std::filesystem::path& file) {
    const std::string command = "desktop-file-validate --no-hints '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "desktop-file-validate could not be started";
    std::string output;
    char buffer[512];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    const int status = pclose(pipe.release());
    if (status != 0 && output.empty()) output = "desktop-file-validate failed";
    return output;
}

inline unsigned file_mode(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace halvenport::test
