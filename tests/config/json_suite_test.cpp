// Syntax conformance against the JSONTestSuite parsing files: y_ accepted,
// n_ refused, and of the i_ files (either is allowed) exactly those the README
// lists accepted. A file is accepted when it is
// UTF-8 and the syntax-only check, the code that skips unknown values,
// finds one well-formed value.
#include "config/json_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The i_ files the README names as accepted, in file-name order.
const std::vector<std::string> documented_i_accepted = {
    "i_number_double_huge_neg_exp.json",
    "i_number_huge_exp.json",
    "i_number_neg_int_huge_exp.json",
    "i_number_pos_double_huge_exp.json",
    "i_number_real_neg_overflow.json",
    "i_number_real_pos_overflow.json",
    "i_number_real_underflow.json",
    "i_number_too_big_neg_int.json",
    "i_number_too_big_pos_int.json",
    "i_number_very_big_negative_int.json",
    "i_object_key_lone_2nd_surrogate.json",
    "i_string_1st_surrogate_but_2nd_missing.json",
    "i_string_1st_valid_surrogate_2nd_invalid.json",
    "i_string_incomplete_surrogate_and_escape_valid.json",
    "i_string_incomplete_surrogate_pair.json",
    "i_string_incomplete_surrogates_escape_valid.json",
    "i_string_invalid_lonely_surrogate.json",
    "i_string_invalid_surrogate.json",
    "i_string_inverted_surrogates_U+1D11E.json",
    "i_string_lone_second_surrogate.json",
    "i_structure_500_nested_arrays.json",
};

bool accepted(const fs::path& file, std::string& why)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!json_valid_utf8(bytes)) {
        why = "stream did not contain valid UTF-8";
        return false;
    }
    JsonError err;
    if (json_check_syntax(bytes, err))
        return true;
    why = err.message + " at line " + std::to_string(err.line) + " column " + std::to_string(err.column);
    return false;
}

TEST(JsonTestSuite, ValidAcceptedInvalidRefused)
{
    // Third-party data, beside the project rather than in it.
    fs::path dir = fs::path(ZYL_SHARED_DIR) / "json-test-suite";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "SKIPPED: the JSONTestSuite files are absent (" << dir.string() << ")";

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    std::vector<std::string> implementation_accepted;
    for (const fs::path& f : files) {
        std::string name = f.filename().string();
        std::string why;
        bool ok = accepted(f, why);
        if (name.rfind("y_", 0) == 0)
            EXPECT_TRUE(ok) << name << ": " << why;
        else if (name.rfind("n_", 0) == 0)
            EXPECT_FALSE(ok) << name << " was accepted";
        else if (ok)
            implementation_accepted.push_back(name);
    }
    EXPECT_EQ(implementation_accepted, documented_i_accepted);
}

}  // namespace
