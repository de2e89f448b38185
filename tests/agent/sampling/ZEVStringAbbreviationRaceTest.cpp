// Lookups racing against redefinitions and clears of one abbreviation table: every answer
// is a whole full string that was defined for the abbreviation, or nothing.
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/records/ZEVStringAbbreviationTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returned by value; the table takes the full string and the abbreviation from this sample's two
// string keys.
ZEVStringAbbreviationSample definition(const std::string& full, const std::string& abbreviation) {
    ZEVStringAbbreviationSample sample;
    sample.saveStringData(ZEVStringAbbreviationSample::FullStringKey, full.c_str());
    sample.saveStringData(ZEVStringAbbreviationSample::AbbreviationKey, abbreviation.c_str());
    return sample;
}

// Two writers redefine #0..#15 for 400 rounds each, and writer 0 also clears the table every 50th
// round (rounds 49, 99, ...). Four readers look up all sixteen until both writers finish. A found
// answer must start with "full-<a>-" for the abbreviation looked up; misses during clears are
// allowed.
TEST(ZEVStringAbbreviationRace, LookupsAgainstClearsAndRedefinitions) {
    ZEVStringAbbreviationTable table(4751);
    constexpr int Abbreviations = 16;
    constexpr int Rounds = 400;
    std::atomic<int> writersDone{0};
    std::atomic<long> badAnswers{0};
    std::atomic<long> found{0};

    auto writer = [&](int id) {
        for (int round = 0; round < Rounds; ++round) {
            for (int a = 0; a < Abbreviations; ++a) {
                const std::string abbreviation = "#" + std::to_string(a);
                // The suffix id*Rounds+round makes every full string distinct; for example, writer
                // 1 in round 3 defines "full-<a>-403".
                table.createAbbreviation(definition("full-" + std::to_string(a) + "-" + std::to_string(id * Rounds + round), abbreviation));
            }
            if (round % 50 == 49 && id == 0) table.clearAndDestroy();
        }
        writersDone.fetch_add(1);
    };
    auto reader = [&] {
        RWCString full;
        // Readers stop only after both writers have incremented writersDone.
        while (writersDone.load() < 2) {
            for (int a = 0; a < Abbreviations; ++a) {
                const std::string abbreviation = "#" + std::to_string(a);
                if (table.getFullStringForAbbreviation(abbreviation.c_str(), full)) {
                    found.fetch_add(1);
                    const std::string prefix = "full-" + std::to_string(a) + "-";
                    // rfind with position 0 is a starts-with test: a torn string, or one belonging
                    // to another abbreviation, counts as bad.
                    if (std::string(full.data()).rfind(prefix, 0) != 0) badAnswers.fetch_add(1);
                }
            }
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(writer, 0);
    threads.emplace_back(writer, 1);
    for (int r = 0; r < 4; ++r) threads.emplace_back(reader);
    for (auto& t : threads) t.join();
    EXPECT_EQ(badAnswers.load(), 0);
}

}  // namespace
