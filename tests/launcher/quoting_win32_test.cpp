// The command lines built for Windows, split back by CommandLineToArgvW: the
// arguments must come back exactly, for awkward cases and random ones.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <random>

#include "launcher/command_line.h"
#include "platform/windows_command_line.h"
#include "test_support.h"

using Args = std::vector<std::string>;

namespace {

// The first call, given no buffer, only measures; the second fills a string of that size. Passing
// the byte length keeps a terminator out of the count, and an empty input gives zero and so an
// empty result.
std::wstring widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

Args split_back(const std::string& line)
{
    int n = 0;
    // The result is one block that holds the pointers and the strings, so a single LocalFree
    // releases it after the copies are made. A null result gives an empty list, which fails the
    // comparison because the expected list holds at least the program.
    wchar_t** w = CommandLineToArgvW(widen(line).c_str(), &n);
    Args args;
    for (int i = 0; w && i < n; ++i)
        args.push_back(narrow_utf16(w[i]));
    LocalFree(w);
    return args;
}

void expect_round_trip(const std::string& program, const Args& args)
{
    std::string line = build_command_line(program, args);
    Args expected{program};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(split_back(line), expected) << "command line: " << line;
}

} // namespace

TEST(QuotingRoundTrip, HardCases)
{
    // Backslashes are literal except in front of a quote. "trail space\" needs quotes for its
    // blank, so its last backslash must be doubled, or it would escape the closing quote.
    const Args cases[] = {
        {""},
        {"", ""},
        {" ", "\t", "   ", " \t "},
        {"a\"b", "\"", "\"\"", "\"\"\"", "\"quoted\""},
        {"trail\\", "trail space\\", "C:\\Program Files\\", "\\\\server\\share\\"},
        {"back\\\\\"quote", "\\\"", "\\\\\"", "\\\\\\\"x y"},
        {"\\", "\\\\", "\\ \\", "a \\\\"},
        {"-x=\"a b\"", "*?<>|&^%", "%space%", "Ä", "😀 x"},
        {"/C", "\"C:\\Program Files\\App\\app.exe\" -x"},
        {"-applaunch", ""},
    };
    for (const Args& args : cases)
        expect_round_trip("C:\\Program Files\\App\\app.exe", args);
}

TEST(QuotingRoundTrip, RandomArgumentVectors)
{
    // Characters that matter to the convention, plus plain and non-ASCII ones.
    const std::vector<std::string> alphabet = {" ", "\t", "\"", "\\", "a", "b", "Ä", "😀", "%", "/"};
    // The fixed seed repeats the same vectors on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> count(0, 6), length(0, 8);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 4000; ++round) {
        Args args(static_cast<size_t>(count(rng)));
        for (std::string& arg : args) {
            // A length of zero leaves the argument empty, which must still come back as an
            // argument.
            for (int k = length(rng); k > 0; --k)
                arg += alphabet[pick(rng)];
        }
        expect_round_trip("C:\\x\\prog.exe", args);
        if (HasFailure())
            break;  // one counter-example is enough
    }
}

#endif
