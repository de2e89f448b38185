// The PMI service tables' fixtures, beside the server tables' (ServerTablesKit.h): realistic
// PMI records of the later versions' keyword format, two of each resource an interval (60 s)
// apart, and the golden image of each resource's row from int_time (offset 528) on, with
// any row-number column read as 0 (the numbers depend on the order a pass meets the
// samples and are checked apart). Everything runs on the calling thread.
#pragma once

#include "ServerTablesKit.h"

#include <string>
#include <utility>
#include <vector>

struct ServiceFixture {
    const char* table;
    int sampleType;
    unsigned rowSize;
    std::size_t nameOffset, nameWidth;  // the resource's name column; width 0 when none shows
    std::size_t rowNumberOffset;        // ref_num or row_num; 0 when the table has none
    std::vector<std::pair<const char*, const char*>> records; // before, now
    std::vector<std::string> goldens;                         // one image per resource
};

const std::vector<ServiceFixture>& serviceTableFixtures();

// Files every service fixture record, the first of each pair 60 seconds before `now`.
void fileServiceRecords(ZEVApplicationServerBase& server, unsigned long now);
