// The numbering of sample types and data sources with their English names, as trace and
// operator messages show them, and which types the factory builds a class for.
#include "agent/records/ZEVSample.h"

namespace {
// The short names keep each row of SampleTypeTable on one line; each is the ZEVSample data source
// of the same meaning and is visible only in this file.
constexpr ZEVSample::_DataSource PMI = ZEVSample::PMIDataSource;
constexpr ZEVSample::_DataSource PRF = ZEVSample::ProfilerDataSource;
constexpr ZEVSample::_DataSource WLA = ZEVSample::WorkloadAnalysisDataSource;
constexpr ZEVSample::_DataSource LOG = ZEVSample::WebSphereLogFilesDataSource;
constexpr ZEVSample::_DataSource JGC = ZEVSample::GarbageCollectionDataSource;
constexpr ZEVSample::_DataSource HPA = ZEVSample::HeapAnalysisDataSource;
constexpr ZEVSample::_DataSource LCK = ZEVSample::LockAnalysisDataSource;
constexpr ZEVSample::_DataSource UNK = ZEVSample::UnknownDataSource;
}  // namespace

// type, English name (null: none, read as "Unknown"), data source, factory builds a class
const ZEVSample::_SampleTypeRow ZEVSample::SampleTypeTable[] = {
    {1, "Application Server", PMI, 1},
    {2, "Container", PMI, 1},
    {3, "Transaction", PMI, 1},
    {4, "Object Pool", PMI, 1},
    {5, "EJB", PMI, 1},
    {6, "EJB Method", PMI, 1},
    {7, "DB Connection", PMI, 1},
    {8, "Web Application", PMI, 1},
    {9, "Servlet", PMI, 1},
    {10, "Thread", PRF, 1},
    {11, "Method", PRF, 1},
    {12, "Contention", PRF, 1},
    {13, "Heap", PRF, 1},
    {14, "Garbage Collection", JGC, 1},
    {15, "Application Server Event", LOG, 0},
    {16, "ProductEvent", UNK, 0},
    {17, nullptr, PRF, 1},
    {18, nullptr, PRF, 1},
    {19, "Application Server SMF Interval Statistics", UNK, 0},
    {20, "MOFW Container", UNK, 0},
    {21, "MOFW Class", UNK, 0},
    {22, "MOFW Method", UNK, 0},
    {23, "J2EE Container", UNK, 0},
    {24, "J2EE Java Bean", UNK, 0},
    {25, "J2EE Method", UNK, 0},
    {31, "Workload Summary", WLA, 1},
    {32, "Workload Detail", WLA, 1},
    {33, "HTTPSession Detail", WLA, 1},
    {34, "DataSource Detail", WLA, 1},
    {35, "MQAccess Detail", WLA, 1},
    {36, "Workload Exceptionl", WLA, 1},
    {37, "MethodSummary", PRF, 1},
    {39, "Application Server Overview", WLA, 1},
    {40, "Application Server Configuration", WLA, 0},
    {41, "JVM Properties", WLA, 0},
    {42, "Application Server Detail Version Info", WLA, 0},
    {43, "JDBC Pool Configuration", WLA, 0},
    {44, "JDBC Pool Counters", WLA, 0},
    {45, "Web Application Configuration", WLA, 0},
    {46, "Servlet Configuration", WLA, 0},
    {47, "HTTP Session Manager Configuration", WLA, 0},
    {48, "Web Container", UNK, 0},
    {49, "Web Application", UNK, 0},
    {50, "Web Servlet", UNK, 0},
    {53, "Garbage Collection Allocation Failure Detail", JGC, 1},
    {54, "Garbage Collection Cycle Detail", JGC, 1},
    {55, "WAS Environment Variables", WLA, 0},
    {56, "Class Heap Summary", WLA, 1},
    {57, "Workload Heap Usage", WLA, 1},
    {58, "Class Heap Detail", HPA, 1},
    {59, nullptr, UNK, 1},
    {61, "Heap Object Reference", HPA, 1},
    {62, nullptr, WLA, 1},
    {63, "Heap Allocation By Method", WLA, 1},
    {64, "Inflight Workload Summary", WLA, 1},
    {65, "Inflight Workload Detail", WLA, 1},
    {66, "CTG Summary", WLA, 1},
    {67, "Cache", PMI, 1},
    {68, "Cache Template", PMI, 1},
    {69, "J2C Connection Pool", PMI, 1},
    {70, "Object Request Broker", PMI, 1},
    {71, "Object Request Broker Interceptor", PMI, 1},
    {72, "Servlet Sessions", PMI, 1},
    {73, "Thread Pool", PMI, 1},
    {74, "Workload Management Client", PMI, 1},
    {75, "Workload Management Server", PMI, 1},
    {76, "Lock Contention Detailed by Workload", LCK, 1},
    {77, "Lock Contention Detailed by Class Method", LCK, 1},
    {78, "Lock Access Summary by Class Method", LCK, 1},
    {79, "Lock Access Detailed", LCK, 1},
    {80, "Servant Region Heap", UNK, 0},
    {998, "End of samples", UNK, 1},
};

// The count comes from the array itself, so a row added to SampleTypeTable needs no other change;
// findType scans exactly this many rows.
const int ZEVSample::SampleTypeTableSize =
    static_cast<int>(sizeof(ZEVSample::SampleTypeTable) / sizeof(ZEVSample::SampleTypeTable[0]));

// getDataSourceTypeInEnglish searches this table with the data source found through
// SampleTypeTable. No sample row names SMAPIDataSource or SMFDataSource, so that function never
// answers their names.
const ZEVSample::_DataSourceRow ZEVSample::DataSourceTypeTable[] = {
    {PMIDataSource, "PMI"},
    {ProfilerDataSource, "Profiler"},
    {WorkloadAnalysisDataSource, "Workload Analysis"},
    {WebSphereLogFilesDataSource, "WebSphere Log Files"},
    {SMAPIDataSource, "SMAPI"},
    {SMFDataSource, "SMF"},
    {GarbageCollectionDataSource, "JVM Garbage-Collection"},
    {HeapAnalysisDataSource, "Heap Analysis"},
    {LockAnalysisDataSource, "Lock Analysis"},
    {UnknownDataSource, "Unknown"},
};

const int ZEVSample::DataSourceTypeTableSize =
    static_cast<int>(sizeof(ZEVSample::DataSourceTypeTable) / sizeof(ZEVSample::DataSourceTypeTable[0]));

namespace {
// A linear search, because type numbers have gaps (26 to 30, 38, 51, 52, 60, 81 to 997) and cannot
// serve as an index. It returns the first matching row, so a repeated number would hide its later
// rows. A type that is not listed, such as 38, gives nullptr, which every caller below turns into
// its own default.
const ZEVSample::_SampleTypeRow* findType(int type) {
    for (int i = 0; i < ZEVSample::SampleTypeTableSize; ++i) {
        if (ZEVSample::SampleTypeTable[i].type == type) return &ZEVSample::SampleTypeTable[i];
    }
    return nullptr;
}
}  // namespace

// A listed type answers its row's source, for example 14 gives GarbageCollectionDataSource; an
// unlisted type such as 38 gives UnknownDataSource.
ZEVSample::_DataSource ZEVSample::getDataSource(int type) {
    const _SampleTypeRow* row = findType(type);
    return row != nullptr ? row->dataSource : UnknownDataSource;
}

// "Unknown" has two causes: the type is not listed, or its row has no name (17, 18, 59 and 62).
// Both give the same text, so the text alone cannot tell them apart.
const char* ZEVSample::getSampleTypeInEnglish(int type) {
    const _SampleTypeRow* row = findType(type);
    return (row != nullptr && row->name != nullptr) ? row->name : "Unknown";
}

// Two lookups: the type's source from SampleTypeTable, then that source's name. For example, 58
// gives HeapAnalysisDataSource and then "Heap Analysis". An unlisted type reaches "Unknown"
// through UnknownDataSource's row; the return after the loop covers only a source that has no row.
const char* ZEVSample::getDataSourceTypeInEnglish(int type) {
    const _DataSource source = getDataSource(type);
    for (int i = 0; i < DataSourceTypeTableSize; ++i) {
        if (DataSourceTypeTable[i].source == source) return DataSourceTypeTable[i].name;
    }
    return "Unknown";
}

// Answers 1 or 0; an unlisted type gives 0. For example, 15 gives 0 and 998 gives 1. Type 59 gives
// 1 even though it has no English name.
int ZEVSample::sampleTypeHasClass(int type) {
    const _SampleTypeRow* row = findType(type);
    return row != nullptr && row->hasClass;
}
