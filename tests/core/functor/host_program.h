#pragma once

// Small host programs made of emitted kernel text: written into a fresh temporary directory,
// compiled with the compiler the build found, and run.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace host_program {

#ifdef ULVANE_HOST_COMPILER
inline const std::string compiler = ULVANE_HOST_COMPILER;
#else
inline const std::string compiler;
#endif

inline bool compiler_available() { return !compiler.empty() && std::filesystem::exists(compiler); }

struct result_t {
    bool ran = false;    // built and exited with status 0
    std::string output;  // the program's standard output, or the compiler's messages
};

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes `files` (name -> text), compiles `main_file` with `flags` (e.g. "-x c -std=gnu11") and
// runs the program. The directory is removed afterwards.
inline result_t build_and_run(const std::map<std::string, std::string>& files, const std::string& main_file,
                              const std::string& flags) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "ulvane_host_program_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {false, "no temporary directory"};
    const fs::path dir = pattern;
    for (const auto& [name, text] : files) std::ofstream(dir / name) << text;

    const fs::path program = dir / "program", out = dir / "out", log = dir / "log";
    const std::string build = quoted(compiler) + " " + flags + " -o " + quoted(program.string()) + " " +
                              quoted((dir / main_file).string()) + " -lm > " + quoted(log.string()) + " 2>&1";
    result_t result;
    if (std::system(build.c_str()) != 0) {
        result.output = read_file(log);
    } else {
        result.ran = std::system((quoted(program.string()) + " > " + quoted(out.string())).c_str()) == 0;
        result.output = read_file(out);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return result;
}

}  // namespace host_program
