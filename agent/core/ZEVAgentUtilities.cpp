// Small services of the agent: the housekeeping sweep over all servers, cutting a text to a
// column width, and the check of an instrumentation control file name.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/MOK6.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCUTIL");

namespace {
const std::size_t EllipsisLength = 3;

// A directory part or a control character: no simple file name holds one.
bool breaksFileName(unsigned char c) { return c == '/' || c < 0x20 || c == 0x7F; }
}  // namespace

int ZEVAgent::isSimpleFileName(const RWCString& name) {
    const std::string& text = name.stdString();
    // Longer than a directory entry can be, it names no file: refused alike on every path.
    if (text.empty() || text.size() > NAME_MAX || text == "." || text == "..") return 0;
    for (unsigned char c : text)
        if (breaksFileName(c)) return 0;
    return 1;
}

unsigned ZEVAgent::checkZEVIUSERFileName(const RWCString& name) {
    if (isSimpleFileName(name)) return 0;
    const std::string& text = name.stdString();
    // A plain name too long for a directory entry is a file that cannot be opened, not a path.
    if (text.size() > NAME_MAX && std::none_of(text.begin(), text.end(), [](char c) {
            return breaksFileName(static_cast<unsigned char>(c));
        }))
        return static_cast<unsigned>(ZEVReturnCode::CanNotOpenInstrumentationControlFileSpecified);
    return static_cast<unsigned>(ZEVReturnCode::InvalidInstrumentationControlFileSpecifiedInstrumentationControl);
}

void ZEVAgent::removeObsoleteResourceAnchorsByTime(ZEVSample::_DataSource source) {
    ZEV_ENTRY("ZEVAgent::removeObsoleteResourceAnchorsByTime", ZEV_PUBLIC);
    std::vector<ZEVApplicationServerBase*> servers;
    if (!copyOfAppServers(servers)) return;
    for (ZEVApplicationServerBase* server : servers) server->removeObsoleteResourceAnchorsByTime(source);
}

RWCString ZEVAgent::getTruncatedString(const char* text, int maximum, _StringTruncationType type) {
    RWCString value(text ? text : "");
    if (maximum <= 0) return RWCString("");
    const std::size_t max = static_cast<std::size_t>(maximum);
    if (value.length() <= max) return value;
    // Below the ellipsis' own length there is no room for it: keep what fits. At exactly its
    // length the ellipsis alone is the answer.
    const bool ellipsis = max >= EllipsisLength;
    const std::size_t keep = ellipsis ? max - EllipsisLength : max;
    RWCString result;
    if (type == TruncateFront) {
        if (ellipsis) result.append("...");
        result.append(value.data() + value.length() - keep, keep);
    } else {
        result.append(value.data(), keep);
        if (ellipsis) result.append("...");
    }
    return result;
}

unsigned ZEVAgent::verifyZEVIUSERFile(const RWCString name) {
    ZEV_ENTRY("ZEVAgent::verifyZEVIUSERFile", ZEV_PUBLIC);
    const unsigned named = checkZEVIUSERFileName(name);
    if (named != 0) ZEV_RETURN(named);
    // The product home, as the PMI data collector names it.
    RWCString path(MOK6_GetEnv("TELVORHOME", "."));
    path.append("/config/");
    path.append(name);
    ZEV_TRACE_FLOW("Instrumentation control file specified is: [%s]", path.data());
    int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    bool regular = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (fd >= 0) ::close(fd);
    if (!regular)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::CanNotOpenInstrumentationControlFileSpecified));
    ZEV_RETURN(0u);
}
