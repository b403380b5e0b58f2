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

// A fresh temporary directory holding `files` (name -> text), removed with it.
class scratch_directory {
public:
    explicit scratch_directory(const std::map<std::string, std::string>& files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ulvane_host_program_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_path = pattern;
        for (const auto& [name, text] : files) std::ofstream(m_path / name) << text;
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    ~scratch_directory() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }

    bool made() const { return !m_path.empty(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Runs `command` with its standard output and error to `log`: whether it exited with status 0.
inline bool run_logged(const std::string& command, const std::filesystem::path& log) {
    return std::system((command + " > " + quoted(log.string()) + " 2>&1").c_str()) == 0;
}

// Writes `files`, compiles `main_file` with `flags` (e.g. "-x c -std=gnu11") and runs the program.
inline result_t build_and_run(const std::map<std::string, std::string>& files, const std::string& main_file,
                              const std::string& flags) {
    const scratch_directory dir(files);
    if (!dir.made()) return {false, "no temporary directory"};
    const auto program = dir / "program", out = dir / "out", log = dir / "log";
    const std::string build = quoted(compiler) + " " + flags + " -o " + quoted(program.string()) + " " +
                              quoted((dir / main_file).string()) + " -lm";
    if (!run_logged(build, log)) return {false, read_file(log)};
    const bool ran = std::system((quoted(program.string()) + " > " + quoted(out.string())).c_str()) == 0;
    return {ran, read_file(out)};
}

// Writes `files` and compiles `main_file` with `compiler` and `flags` into `output_file` of the
// same directory, running nothing: `ran` says whether it compiled, `output` holds the compiler's
// messages.
inline result_t compile_only(const std::string& with, const std::map<std::string, std::string>& files,
                             const std::string& main_file, const std::string& flags, const std::string& output_file) {
    const scratch_directory dir(files);
    if (!dir.made()) return {false, "no temporary directory"};
    const auto log = dir / "log";
    const bool compiled = run_logged(quoted(with) + " " + flags + " -o " + quoted((dir / output_file).string()) + " " +
                                         quoted((dir / main_file).string()),
                                     log);
    return {compiled, read_file(log)};
}

// What `command` writes to its standard output and error, empty where it could not run.
inline std::string output_of(const std::string& command) {
    const scratch_directory dir({});
    if (!dir.made()) return {};
    run_logged(command, dir / "log");
    return read_file(dir / "log");
}

}  // namespace host_program
