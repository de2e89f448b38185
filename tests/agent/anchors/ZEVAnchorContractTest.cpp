// Every anchor class against the anchor contract.
#include "AnchorContractKit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each test below runs once per row of entries(); the name generator at the instantiation uses
// each row's name, so those names must be unique and valid as test names.
class AnchorContract : public ::testing::TestWithParam<anchorkit::Entry> {};

TEST_P(AnchorContract, AnswersItsClassIdSampleTypeAndSpecificity) { anchorkit::checkIdentity(GetParam()); }

TEST_P(AnchorContract, EqualAnchorsHashAlike) {
    // Three seeds give each class three different draws of anchors.
    for (unsigned seed = 1; seed <= 3; ++seed) anchorkit::checkEqualAnchorsHashAlike(GetParam(), seed);
}

TEST_P(AnchorContract, SpecificLookupFindsWhatScanFinds) {
    // Seeds differ from the other checks so each check draws its own populations.
    for (unsigned seed = 11; seed <= 13; ++seed) anchorkit::checkLookupFindsWhatScanFinds(GetParam(), seed);
}

TEST_P(AnchorContract, CloneKeepsClassSampleTypeAndKeys) { anchorkit::checkCloneKeepsEverything(GetParam(), 21); }

TEST_P(AnchorContract, WildcardsComeFromTheQueryOnly) { anchorkit::checkWildcardsFromQueryOnly(GetParam(), 31); }

INSTANTIATE_TEST_SUITE_P(EveryClass, AnchorContract, ::testing::ValuesIn(anchorkit::entries()),
                         [](const ::testing::TestParamInfo<anchorkit::Entry>& info) {
                             return std::string(info.param.name);
                         });

TEST(AnchorContractAcrossClasses, NoAnchorEqualsOrMatchesAnotherClass) {
    anchorkit::checkNoCrossClassEquality(anchorkit::entries(), 41);
}

TEST(AnchorContractAcrossClasses, ClassIdsAndSampleTypesAreUnique) {
    std::set<int> ids;
    std::set<int> types;
    for (const anchorkit::Entry& entry : anchorkit::entries()) {
        // insert returns false in second when the value is already present, so a duplicate class
        // id or sample type fails and names the later entry.
        EXPECT_TRUE(ids.insert(entry.classId).second) << entry.name;
        EXPECT_TRUE(types.insert(entry.sampleType).second) << entry.name;
        EXPECT_LT(entry.classId, 0x8000) << entry.name;
    }
}

}  // namespace
