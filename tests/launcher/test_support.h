// Real files and real processes for the launcher tests.
#pragma once

#include <string>
#include <vector>

#include "helpers/helper_util.h"

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() joined with a name by the system's separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Polls until the file exists, at most `seconds`.
bool wait_for_file(const std::string& path, double seconds = 30);
// Polls until the file exists and is not empty, at most `seconds`; its content
// (empty when it never came).
std::string wait_for_content(const std::string& path, double seconds = 30);

// The directory of this test program; the helper programs are built beside it.
std::string test_dir();
// A helper program beside the test program, e.g. helper("launch_probe").
std::string helper(const std::string& name);

// Copies a file, creating the target's directory; the copy keeps the mode bits.
void copy_program(const std::string& from, const std::string& to);

// "<program>.args" as written by argv_recorder: its own path, then argv[0..].
std::vector<std::string> read_record(const std::string& program);

struct RunResult {
    bool started = false;
    int exit_code = -1;
    std::string out, err;
};

// Runs a program to its end with standard output and error read through
// pipes (or standard output sent to `stdout_file` when that is given). The
// reads end when every holder of a pipe is gone, grandchildren included.
RunResult run_captured(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdout_file = "");

// Runs a program to its end with no usable standard output: a pipe whose
// reader is gone (broken), or none at all (missing). Standard error is read.
enum class BadStdout { Broken, Missing };
RunResult run_with_bad_stdout(const std::string& program, const std::vector<std::string>& args, BadStdout how);
