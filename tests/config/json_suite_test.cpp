// Syntax conformance against the JSONTestSuite parsing files: y_ accepted,
// n_ refused, i_ (either is allowed) listed. A file is accepted when it is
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
    fs::path dir = fs::path(ZYL_SHARED_DIR) / "json-test-suite";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "JSONTestSuite files absent: " << dir.string();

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
    std::string list;
    for (const auto& n : implementation_accepted)
        list += n + "\n";
    std::cout << "i_ files accepted:\n" << list;
    RecordProperty("i_accepted", list);
}

}  // namespace
