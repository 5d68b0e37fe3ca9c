// The fuzz targets' property checks on their seeds and on every input that ever failed
// (fuzz/corpus/TARGET, fuzz/regressions/TARGET), in the ordinary build and under the
// sanitizers. A property that does not hold aborts the test with the check's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace tqz::fuzz {
namespace {

namespace fs = std::filesystem;

struct Case {
    std::string target;
    fs::path file;
    std::string name;  // for the test's name
};

// GoogleTest finds this by argument type and prints the path of a failing input instead of the
// object's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.file;
}

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    for (const Target& target : targets()) {
        for (const char* folder : {"corpus", "regressions"}) {
            const fs::path inputs = fs::path(TQZ_FUZZ_INPUTS) / folder / target.name;
            std::error_code ec;
            // A target need not have both folders; with the error code a missing path gives false
            // instead of an exception.
            if (!fs::is_directory(inputs, ec))
                continue;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(inputs))
                files.push_back(entry.path());
            // Directory order is unspecified; sorting keeps the test order the same between runs.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                std::string name = std::string(target.name) + "_" + folder + "_" + file.filename().string();
                // Test names may hold letters, digits and underscores, so "a-1.bin" in corpus ends
                // in "_corpus_a_1_bin". Names must stay unique: two files of one folder may not
                // differ just in punctuation.
                std::replace_if(
                    name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
                cases.push_back(Case{target.name, file, name});
            }
        }
    }
    return cases;
}

class Replay : public ::testing::TestWithParam<Case> {};

TEST_P(Replay, PropertiesHold)
{
    const Case& c = GetParam();
    const auto target = std::find_if(targets().begin(), targets().end(),
                                     [&](const Target& t) { return c.target == t.name; });
    ASSERT_NE(target, targets().end());
    std::ifstream in(c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    // The extra parentheses keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target->run(bytes);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return info.param.name; });

// Guards against missing or empty folders, which all_cases() passes over without a failure. One
// input from either folder is enough.
TEST(ReplayInputs, EveryTargetHasSeeds)
{
    std::set<std::string> seeded;
    for (const Case& c : all_cases())
        seeded.insert(c.target);
    // A target added or removed must change this count too.
    EXPECT_EQ(targets().size(), 10u);
    for (const Target& target : targets())
        EXPECT_TRUE(seeded.count(target.name)) << target.name;
}

}  // namespace
}  // namespace tqz::fuzz
