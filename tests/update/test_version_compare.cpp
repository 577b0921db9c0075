/*
 * Checks, through two tables of cases, how parse_version turns a version text into a list of
 * numbers and how is_newer orders two such texts. Value-parameterised fixtures make each table row
 * a test of its own. The first table settles what a malformed piece counts as, and the second
 * shows what that means once two versions are compared.
 */
#include "update/update_client.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

struct ParseCase {
    const char* text;
    std::vector<long long> parts;
};

class VersionParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VersionParse, SplitsAtDotsAndCountsOddPiecesAsZero) {
    EXPECT_EQ(parse_version(QString::fromUtf8(GetParam().text)), GetParam().parts);
}

// A sign, a space or a letter turns its whole piece into 0, but the pieces around it keep their
// places. A number past 64 bits is held at the largest long long.
INSTANTIATE_TEST_SUITE_P(
    Pieces, VersionParse,
    ::testing::Values(ParseCase{"2.10", {2, 10}}, ParseCase{"2.10.0", {2, 10, 0}},
                      ParseCase{"", {0}}, ParseCase{"25b", {0}}, ParseCase{"2.11b", {2, 0}},
                      ParseCase{"1..3", {1, 0, 3}}, ParseCase{"v2.1", {0, 1}},
                      ParseCase{" 2.1", {0, 1}}, ParseCase{"-1.5", {0, 5}},
                      ParseCase{"２.1", {0, 1}},  // full-width digit is not a plain integer
                      ParseCase{"007.1", {7, 1}},
                      ParseCase{"99999999999999999999999.1", {9223372036854775807LL, 1}}));

struct NewerCase {
    const char* a;
    const char* b;
    bool newer;
};

class VersionNewer : public ::testing::TestWithParam<NewerCase> {};

TEST_P(VersionNewer, ComparesPaddedListsFromTheLeft) {
    const NewerCase& c = GetParam();
    EXPECT_EQ(is_newer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer)
        << c.a << " vs " << c.b;
}

// "2.11b" reads as {2, 0} and so ranks below "2.10".
INSTANTIATE_TEST_SUITE_P(
    Pairs, VersionNewer,
    ::testing::Values(NewerCase{"2.10", "2.9", true}, NewerCase{"2.9", "2.10", false},
                      NewerCase{"2.10", "2.10", false}, NewerCase{"2.10.0", "2.10", false},
                      NewerCase{"2.10", "2.10.0", false}, NewerCase{"2.10.1", "2.10", true},
                      NewerCase{"2.9.9", "2.10", false}, NewerCase{"2.11b", "2.10", false},
                      NewerCase{"3", "2.99.99", true}, NewerCase{"", "0", false},
                      NewerCase{"0.0.1", "", true}, NewerCase{"10.0", "9.99", true}));

}  // namespace
}  // namespace torvix
