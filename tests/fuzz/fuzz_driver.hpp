#pragma once

// The mutation driver every fuzz target shares.
//
//   fuzz_<name> [-n ITERATIONS] [-t SECONDS] [-s SEED] [PATH...]
//
// PATHs are seed files or directories of them (default: the target's seed directory under tests/data).
// Every seed is replayed first; then mutated inputs are run until ITERATIONS (default 200000) or, with
// -t, until SECONDS have passed. A crash or sanitizer report is a failure; so is a broken invariant
// (`fail`). Either way the input being run is written to "fuzz-failure-<name>" in the working directory.
//
//   fuzz_<name> --seeds-to DIR [PATH...]   writes every seed (files and built-in) into DIR, one per file
//   fuzz_<name> --dict-to FILE             writes the target's tokens as an AFL++ dictionary
//
// Built for AFL++ (the fuzz preset), a target started by afl-fuzz takes its inputs from afl-fuzz and
// runs them in one process; started any other way it behaves as above.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::fuzz {

struct Target {
    std::string name;
    std::string corpus_dir;
    // Inserted whole by the mutations: the parser's keywords and the bytes it treats specially.
    std::vector<std::string> tokens;
    // Seeds built in code, beside the files (inputs a file cannot hold well, like sealed datagrams).
    std::vector<std::string> seeds;
    // Longer inputs are cut: the largest input the real reader passes on.
    std::size_t max_size = std::size_t{1} << 16;
    std::function<void(const std::string&)> run;
};

int run_fuzzer(int argc, char** argv, const Target& target);

// JSON's structural bytes and keywords, followed by a target's own tokens.
inline std::vector<std::string> json_tokens(std::initializer_list<std::string> own) {
    std::vector<std::string> tokens = {"{", "}", "[", "]", ",", ":", "null", "true"};
    tokens.insert(tokens.end(), own);
    return tokens;
}

// Reports a broken invariant of the input being run and aborts.
[[noreturn]] void fail(const std::string& what);

}  // namespace halvenport::fuzz
