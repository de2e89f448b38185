// The Java side of one collector variant as data: the client, exception and sample classes
// and the name and JNI descriptor of every client method that differs between WebSphere
// version families. Each variant holds one constant table; the collector's name getters
// read it, the JVM set-up resolves it, and the Java client code calls through it.
//
// Plain constant data: no ownership, no locking.
#pragma once

struct ZEVEPMMethodName {
    const char* name;
    const char* signature;
    // String arguments of the method; read by nothing but kept with the name it describes.
    int numParms;
};

struct ZEVEPMClientNames {
    const char* clientClass;
    const char* exceptionClass;
    const char* sampleClass;
    ZEVEPMMethodName epmClient;      // static factory of the client class
    ZEVEPMMethodName wasInstances;   // status rows of every server
    ZEVEPMMethodName pingWASInstances;
    ZEVEPMMethodName epmNameSpaces;  // name-cache refresh
    ZEVEPMMethodName adminServer;
    // The data-collection methods, indexed as the sample operations use them.
    const ZEVEPMMethodName* dataCollection;
    int numDataCollectionMethods;
    int maxSetInstrumentationLevelType;
    // Whether a client of this family must answer "getInstrumentationLevels".
    int instrumentationLevelsRequired;
};

// The data-collection methods every family answers alike, for a family's sample class
// descriptor (entries 0 to 6), and the argument lists they are built from.
#define ZEV_EPM_S "Ljava/lang/String;"
#define ZEV_EPM_COMMON_DATA_METHODS(SAMPLE)                                                        \
    {"getAppServerSample", "(" ZEV_EPM_S ")" SAMPLE, 1},                                           \
    {"getContainerSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 2},                                 \
    {"getTransactionSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 2},                               \
    {"getObjectPoolSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 2},                                \
    {"getEJBSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 3},                             \
    {"getEJBMethodSample", "(" ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 4},             \
    {"getDBConnectPoolSample", "(" ZEV_EPM_S ZEV_EPM_S ")" SAMPLE, 2}
