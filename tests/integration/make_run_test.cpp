// Reads what `make run` and `make test` would build (make's dry run, nothing is executed) against the
// programs scripts/run.sh starts.

#include "build_paths.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines `make -n <goal>` prints in the source tree.
std::vector<std::string> dry_run(const std::string& goal) {
    // Errors are discarded, so a failing make shows up only as missing lines; both tests therefore
    // assert that the command list is not empty.
    const std::string command = "make --no-print-directory -n -C '" + std::string(halvenport::test::build::source_dir) +
                                "' " + goal + " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string line;
    // `c` stays an int so that EOF differs from a 0xFF byte.
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    ::pclose(pipe);
    return lines;
}

// Keeps the whole line when "cmake --build" occurs anywhere in it, so targets_of also sees the
// words around that command.
std::vector<std::string> build_commands(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.find("cmake --build") != std::string::npos) found.push_back(line);
    return found;
}

// The words after "--target", up to the next option.
std::set<std::string> targets_of(const std::string& command) {
    std::istringstream words(command);
    std::set<std::string> targets;
    // True while words belong to a target list: "cmake --build out --target a b -j 4" gives {a,
    // b}, because "-j" ends the list and 4 is then skipped.
    bool reading = false;
    for (std::string word; words >> word;) {
        if (word == "--target") {
            reading = true;
        } else if (word.starts_with("-")) {
            reading = false;
        } else if (reading) {
            targets.insert(word);
        }
    }
    return targets;
}

// The names of the build/dev programs the run script starts.
std::set<std::string> programs_run_script_starts() {
    std::ifstream in(std::string(halvenport::test::build::source_dir) + "/scripts/run.sh");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // Needs at least one folder below build/dev; the greedy part takes the folders, so
    // build/dev/src/app/tool captures "tool".
    const std::regex program(R"(build/dev/[A-Za-z0-9_./-]*/([A-Za-z0-9_-]+))");
    std::set<std::string> names;
    for (std::sregex_iterator it(script.begin(), script.end(), program), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}

TEST(MakeRun, BuildsOnlyTheProgramsTheRunScriptStarts) {
    const auto started = programs_run_script_starts();
    // Pins the list by hand, so an unreadable script (empty set) fails here, and a program added
    // to the script must be added here too.
    ASSERT_EQ(started, (std::set<std::string>{"halvenport", "halvenport-fake-backend", "orvek-example-game",
                                              "halvenport-overlay-viewer"}));
    const auto commands = build_commands(dry_run("run"));
    ASSERT_FALSE(commands.empty());
    // Each build command must name the full set; splitting the programs over two commands fails.
    for (const auto& command : commands) EXPECT_EQ(targets_of(command), started) << command;
}

TEST(MakeRun, MakeTestStillBuildsEverything) {
    const auto commands = build_commands(dry_run("test"));
    ASSERT_FALSE(commands.empty());
    // Without "--target", cmake builds the default target, so an empty set means the build was not
    // narrowed.
    for (const auto& command : commands) EXPECT_TRUE(targets_of(command).empty()) << command;
}

}  // namespace
