// PMI rows into samples: the parser's rules over realistic records of each class, one table
// of cases (a fixture row, lines added to it, and the values and names that must result).
#include "PmiTestSupport.h"
#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/samples/pmi/ZEVContainerSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace {

// Each case builds one row and checks it: every expected pair is compared with what valueText
// gives for that key, so texts such as "-" or "not carried" are that helper's renderings, not
// values stored in the sample.
struct RowCase {
    const char* name;
    int type;
    // A name with a slash is read as family/fixture, as in "was61/servlet"; a name without one is
    // looked up in the running version's family.
    const char* fixtureName;  // null: only the extra lines
    const char* extraLines;   // appended after the fixture's lines
    std::vector<std::pair<int, std::string>> expected;
    const char* resourceName;
    const char* anchorName;   // the anchor's resource name
};

// The table is built once, on first call, and the instantiation below reads it; each name becomes
// a test name, so names must be unique and valid as identifiers.
const std::vector<RowCase>& rowCases() {
    static const std::vector<RowCase> cases = {
        {"KeywordInOtherCase", 8, "webapp", "APPL_NAME=payroll\n", {{9, "payroll"}}, "payroll", "payroll"},
        {"LaterAliasWins", 8, "webapp", "numConcurrentRequests=3/1\nconcurrentRequests=5/2\n", {{262, "5/2"}},
         "bank", "bank"},
        {"EarlierAliasLoses", 8, "webapp", "concurrentRequests=5/2\nnumConcurrentRequests=3/1\n", {{262, "3/1"}},
         "bank", "bank"},
        {"ValueStopsAtEquals", 8, "webapp", "appl_name=a=b\n", {{9, "a"}}, "a", "a"},
        {"StatisticTotalAndCount", 8, "webapp", "responseTime=1200/4\n", {{263, "1200/4"}}, "bank", "bank"},
        {"ExponentStatistic", 8, "webapp", "responseTime=1.2E3/4E1\n", {{263, "1200/40"}}, "bank", "bank"},
        {"DecimalDropsFraction", 8, "webapp", "numErrors=3.7\n", {{260, "3"}}, "bank", "bank"},
        {"UnknownKeywordChangesNothing", 8, nullptr, "bogus=1\nappl_name=shop\nnumErrors=2\n",
         {{9, "shop"}, {260, "2"}, {261, "-"}}, "shop", "shop"},
        {"NoSummaryLeavesFlagOpen", 8, nullptr, "appl_name=shop\n", {{17, "-"}, {267, ""}}, "shop", "shop"},
        {"MissingNamesGiveEmptyNames", 8, nullptr, "numErrors=1\n", {{9, ""}, {267, ""}}, "", ""},
        {"ServletKeepsBaseNames", 9, "was61/servlet", "serv_il=1\nserve_il=2\n",
         {{9, "bank"}, {267, "default_host"}, {270, "TransferServlet"}, {271, "/transfer.jsp"}, {57, "2"},
          {272, "1"}, {264, "1781433600000"}},
         "TransferServlet", "bank"},
        {"ServletHasNoSummary", 9, nullptr, "svlt_name=s\nsummary=1\n", {{17, "not carried"}, {272, "-"}}, "s", ""},
        {"EJBMethodNamedByMethodAnchoredByBean", 6, "was61/ejbmethod", "RT=5/1\nmethodRt=7/1\n",
         {{6, "EJBContainer1"}, {7, "AccountBean"}, {11, "getBalance"}, {120, "7/1"}, {220, "200"}},
         "getBalance", "AccountBean"},
        {"EJBMethodIgnoresSummary", 6, nullptr, "mthd_name=m\nsummary=1\n", {{17, "not carried"}}, "m", ""},
        {"ObjectPoolAliasAndUnfedKey", 4, "was61/objectpool", "numGets=7\n", {{122, "7"}, {127, "-"}, {17, "0"}},
         "EJBContainer1", "EJBContainer1"},
        {"TransactionWithoutContainerName", 3, nullptr, "numTransactions=4\n", {{6, ""}, {129, "4"}, {17, "-"}}, "",
         ""},
        {"ContainerNameOfEJBSample", 5, "was61/ejb", "", {{6, "EJBContainer1"}, {7, "AccountBean"}}, "AccountBean",
         "AccountBean"},
    };
    return cases;
}

// The key a keyword's value ends in: statistics the class keeps elsewhere, and the
// container's per-container counts, which later versions keep only in the totals.
int fedKey(const ZEVPMISample& sample, int key) {
    // Only for the container sample outside version 3: a per-container key listed in
    // SumNumericKeys is reported as its target total. The scan stops at the row whose key is 0,
    // and a key not in the table falls through to statisticKey.
    if (sample.getSampleType() == ZEVSample::ContainerSampleType && !isVersion3()) {
        for (const ZEVPMIKeyPair* row = ZEVContainerSample::SumNumericKeys; row->key != 0; ++row) {
            if (row->key == key) return row->target;
        }
    }
    return sample.statisticKey(key);
}

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class RowExamples : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowExamples, RowFillsKeysNamesAndAnchor) {
    const RowCase& c = GetParam();
    std::string row;
    if (c.fixtureName != nullptr) {
        const std::string name = c.fixtureName;
        // "was61/servlet" splits into family "was61" and fixture "servlet"; "webapp" has no slash
        // and goes to versionFamily().
        const std::size_t slash = name.find('/');
        row = slash == std::string::npos ? fixture(versionFamily(), name)
                                         : fixture(name.substr(0, slash), name.substr(slash + 1));
        // An empty fixture would quietly turn the case into one of the extra lines only, so it
        // fails here instead.
        ASSERT_FALSE(row.empty()) << c.fixtureName;
    }
    // Appended lines follow the fixture's, so a keyword the fixture already has is overridden: in
    // KeywordInOtherCase, APPL_NAME=payroll replaces the fixture's name, while the other webapp
    // cases keep "bank".
    row += c.extraLines;
    std::unique_ptr<ZEVPMISample> sample = buildSample(c.type, row);
    ASSERT_NE(sample, nullptr);
    for (const auto& [key, text] : c.expected) EXPECT_EQ(valueText(*sample, key), text) << "key " << key;
    EXPECT_STREQ(sample->getResourceName().data(), c.resourceName);

    // The caller owns the anchor getResourceAnchor returns; the unique_ptr deletes it at the end
    // of the test.
    std::unique_ptr<ZEVResourceAnchor> anchor(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
    ASSERT_NE(anchor, nullptr);
    // The anchor's name may differ from the sample's: a servlet is named by the servlet but
    // anchored by "bank", and an EJB method is anchored by its bean.
    EXPECT_STREQ(anchor->getResourceName(), c.anchorName);
    EXPECT_EQ(anchor->getSampleType(), c.type);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowExamples, ::testing::ValuesIn(rowCases()),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Each class's realistic record fills keys of the class only, and every line is known.
TEST(RowFixtures, EveryLineOfEveryFixtureFeedsTheClass) {
    for (const ZEVPMISamples::Member* m = ZEVPMISamples::Members; m != ZEVPMISamples::Members + ZEVPMISamples::NumMembers;
         ++m) {
        const int type = m->sampleType;
        const char* name = fixtureNameOf(type);
        ASSERT_NE(name, nullptr) << type;
        const std::string row = fixtureOf(type);
        ASSERT_FALSE(row.empty()) << name;
        std::unique_ptr<ZEVPMISample> sample = buildSample(type, row);
        ASSERT_NE(sample, nullptr);
        const ZEVSample::_EPMKeywordTable* table = sample->getEPMKeywordTable();
        // Splits the row on '\n'. For a last line without one, find gives npos, substr takes the
        // rest, and start jumps to row.size(), ending the loop; a trailing '\n' ends it too.
        std::size_t start = 0;
        while (start < row.size()) {
            const std::size_t end = row.find('\n', start);
            const std::string line = row.substr(start, end - start);
            start = end == std::string::npos ? row.size() : end + 1;
            // The keyword is everything before the first '='; a line with no '=' is taken whole as
            // its keyword.
            const std::string keyword = line.substr(0, line.find('='));
            const ZEVSample::_EPMKeywordTable* match = table;
            while (match->keyword != nullptr && keyword != match->keyword) ++match;
            ASSERT_NE(match->keyword, nullptr) << name << ": " << keyword << " unknown to type " << type;
            // fedKey is used because a keyword's value may be kept under a different key than the
            // one in its table row.
            EXPECT_NE(valueText(*sample, fedKey(*sample, match->key)), "-") << name << ": " << keyword;
        }
    }
}

TEST(RowFixtures, CloneIsIndependent) {
    for (const ZEVPMISamples::Member* m = ZEVPMISamples::Members; m != ZEVPMISamples::Members + ZEVPMISamples::NumMembers;
         ++m) {
        std::unique_ptr<ZEVPMISample> sample = buildSample(m->sampleType, "");
        const ZEVPMISampleClass& cls = sample->sampleClass();
        // Uses each class's first string and first numeric key, so every class must carry at least
        // one of each.
        const int stringKey = cls.stringKeys[0];
        const int numericKey = static_cast<int>(cls.intKeys[0]);
        sample->saveStringData(stringKey, "original");
        sample->saveNumericData(numericKey, 5);
        // dynamic_cast turns clone()'s result into a ZEVPMISample pointer, and the assertion below
        // fails if that cast gives null.
        std::unique_ptr<ZEVPMISample> copy(dynamic_cast<ZEVPMISample*>(sample->clone()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*sample));
        // The copy shares the very same class description object; only the values are separate.
        EXPECT_EQ(&copy->sampleClass(), &cls);
        copy->saveStringData(stringKey, "changed");
        copy->saveNumericData(numericKey, 9);
        EXPECT_STREQ(sample->getStringData(stringKey).data(), "original") << m->sampleType;
        EXPECT_EQ(valueText(*sample, numericKey), "5") << m->sampleType;
        EXPECT_EQ(valueText(*copy, numericKey), "9") << m->sampleType;
        // A key outside the class: stored nowhere, read as the record base answers.
        sample->saveStringData(18, "x");
        EXPECT_STREQ(sample->getStringData(18).data(), "");
        sample->saveNumericData(1, 3);
        EXPECT_EQ(sample->getNumericData(1), 0);
    }
}

}  // namespace
