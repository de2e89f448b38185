// Arbitrary text into the parsers of what WebSphere hands the configuration services: the
// scripting client's show outputs (3.5 arguments, 4.0 JVM settings, 4.0 clone settings), its
// application list, and the version files. The first byte picks the parser and the set-up
// flags; the rest is the text.
#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/websphere/ZEVWAS4ConfigServices.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
const char* const Keys[] = {"AdditionalCommandLineArgs ", "BootClasspathPrepend ", "VerboseGC ",
                            "SystemProperties ", "GeneratedCommandLineArgs", "CommandLineArgs "};

// Two trees used in turn, so that the version reader's memory of its last answer never spares
// it the reading.
struct Trees {
    Trees() {
        base = fs::temp_directory_path() / ("zev-fuzz-websphere-" + std::to_string(::getpid()));
        for (const char* name : {"a", "b"}) fs::create_directories(base / name / "properties" / "version");
    }
    ~Trees() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    fs::path base;
    int next = 0;
};

void readVersion(const std::string& text, bool productFile) {
    static Trees trees;
    fs::path tree = trees.base / (trees.next++ % 2 ? "b" : "a");
    fs::path classic = tree / "properties" / "com" / "ibm" / "websphere" / "product.xml";
    fs::path current = tree / "properties" / "version" / "WAS.product";
    std::error_code ignored;
    fs::remove(classic, ignored);
    fs::remove(current, ignored);
    if (productFile) fs::create_directories(classic.parent_path());
    std::ofstream(productFile ? classic : current, std::ios::binary) << text;
    (void)ZEVWASConfigServices::getFullWASVersionStatic(tree.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int choice = data[0];
    const int enable = (choice >> 3) & 1;
    const int verboseGC = (choice >> 4) & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* const current = text.c_str();  // a NUL inside ends the text, as it would the client's
    static ZEVWAS35ConfigServices v35("/opt/was", "/opt/i", "", "/opt/i/zev.xml", 0, "3.5.6");
    static ZEVWAS4ConfigServices v4("/opt/was", "/opt/i", "", "/opt/i/zev.xml", 0, "4.0.7");
    ZEVReturnCode rc;
    switch (choice % 6) {
    case 0:
        (void)v35.setProfilerParmsWSCPCommand("node", "server", current, enable, verboseGC, rc);
        break;
    case 1:
        (void)v4.setProfilerParmsWSCPCommand("node", "server", current, enable, verboseGC, rc);
        break;
    case 2:
        (void)v4.setCloneProfilerParmsWSCPCommand("node", "server", current, enable, verboseGC, rc);
        (void)ZEVWAS4ConfigServices::removeSystemPropertiesSetup(current);
        (void)ZEVWAS4ConfigServices::removeBootClassPathPrependConfig(current);
        break;
    case 3: {
        RWCString value;
        for (const char* key : Keys) (void)ZEVWAS4ConfigServices::getWSCPCommandValue(current, key, value);
        break;
    }
    case 4:
        (void)ZEVWAS4ConfigServices::listWords(current);
        break;
    default:
        readVersion(text, (choice >> 3) & 1);
        break;
    }
    return 0;
}
