// Reads arbitrary bytes as a properties file, writes the properties back to a new file and
// reads that again: the second reading must give the same properties in the same order.
// Only a line that begins with "=" can give a key that begins with a blank, "#" or a
// carriage return; written back, such a key reads differently (blanks are passed over,
// the others start lines that are no property), so those inputs are only read.
#include "agent/runtime/ZEVJavaProperty.h"
#include "fuzz/support/FuzzTemporaryFolder.h"
#include "agent/runtime/ZEVJavaPropertySet.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "platform/rw/RWIterator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> contents(ZEVJavaPropertySet& set) {
    std::vector<std::pair<std::string, std::string>> out;
    RWIterator* next = set.getIterator();
    while (RWCollectable* item = (*next)()) {
        ZEVJavaProperty* p = static_cast<ZEVJavaProperty*>(item);
        out.emplace_back(p->getKey(), p->getValue());
        (void)ZEVJavaProperty::traceableRecord(p->createPropertyRecord());
    }
    delete next;
    return out;
}

struct Workspace {
    Workspace() : output("properties") {
        fd = memfd_create("zev-fuzz-properties", MFD_CLOEXEC);
        if (fd < 0)
            std::abort();
        inputPath = "/proc/self/fd/" + std::to_string(fd);
        outputDir = output.path();
    }
    ~Workspace() { close(fd); }
    zevfuzz::TemporaryFolder output;
    int fd;
    std::string inputPath;
    std::string outputDir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace workspace;
    if (ftruncate(workspace.fd, 0) != 0 ||
        (size > 0 && pwrite(workspace.fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();

    ZEVReturnCode rc;
    ZEVPropertiesFile input(workspace.inputPath.c_str(), rc, ZEVFile::OpenInput);
    if (rc.bad())
        std::abort();
    ZEVJavaPropertySet first;
    if (first.createFrom(input) != 0)
        std::abort();
    std::vector<std::pair<std::string, std::string>> read = contents(first);
    if (!read.empty())
        (void)first.findProp(read.front().first.c_str());
    for (const auto& property : read) {
        char c = property.first.empty() ? 'x' : property.first[0];
        if (c == ' ' || c == '#' || c == '\r')
            return 0;
    }

    ZEVPropertiesFile written(first, rc, workspace.outputDir.c_str(), "out.props",
                              ZEVFile::CloseWhenWritten);
    if (rc.bad())
        std::abort();
    ZEVPropertiesFile again(written.getFileName(), rc, ZEVFile::OpenInput);
    ZEVJavaPropertySet second;
    if (rc.bad() || second.createFrom(again) != 0)
        std::abort();
    if (contents(second) != read)
        std::abort();
    return 0;
}
