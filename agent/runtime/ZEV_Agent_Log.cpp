/*
 * Turns numbered agent messages into catalogue texts and sends each one to the trace and to the
 * product event collector. The constructor opens the ZEVMSGS catalogue, from ZEV_MSG_PATH or from
 * beside the executable, and the destructor closes it. LogMessage and LogError take variadic
 * arguments, while SendMessageTexts takes strings. Both routes look up the message's row, turn up
 * to ten parameters into strings by the row's kinds, and hand them to emit. emit renders the text
 * into a fixed-capacity buffer, prints it with a time stamp, and posts it. fitted works out how
 * far one parameter must be shortened for the whole text to fit.
 */
#include "agent/runtime/ZEV_Agent_Log.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVTextCut.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCString.h"
#include "platform/services/MOK6.h"
#include "platform/services/TAV6.h"
#include "platform/services/pux.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCALOG");

// Per message number: severity, number of parameters and their kinds (0 text, 1 "%i",
// 2 "%X"). The texts live in the catalogue.
const ZEVMsgTableEntry ZEV_Agent_Log::ZEVMsgTable[] = {
    {  1, 0,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  2, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  3, 2,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {  4, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  5, 2,  1, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  6, 2,  1, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  7, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  8, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {  9, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 10, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 11, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 12, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 13, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 14, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 15, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 16, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 17, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 18, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 19, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 20, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 21, 2,  1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 22, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 23, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 24, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 25, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 26, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 27, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 28, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 29, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 30, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 31, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 32, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 33, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 34, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 35, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 36, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 37, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 38, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 39, 1,  3, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 40, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 41, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 42, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 43, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 44, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 45, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 46, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 47, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 48, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 49, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 50, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 51, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 52, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 53, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 54, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 55, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 56, 0,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 57, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 58, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 59, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 60, 2,  1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 61, 2,  2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 62, 2,  1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 63, 2,  1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 64, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 65, 0,  4, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    { 66, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 67, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 68, 2,  4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 69, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 70, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 71, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 72, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 73, 2,  5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 74, 2,  4, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 75, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 76, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 77, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 78, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 79, 2,  4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 81, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 82, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 83, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 84, 2,  2, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 85, 2,  3, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 86, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 87, 0,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 88, 0,  2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 89, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 90, 0,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 91, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 92, 0,  3, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    { 94, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 95, 0,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 96, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 97, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 98, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 99, 1,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {100, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {101, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {102, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {103, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {104, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {105, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {106, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {107, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {108, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {109, 0,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {110, 0,  8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {111, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {112, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {113, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {114, 0,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {115, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {116, 1,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {117, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {118, 1,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {119, 1,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {120, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {121, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {122, 0,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {123, 2,  3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {125, 1,  3, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {126, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {127, 0,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {128, 0,  2, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {129, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {130, 2,  0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {131, 1,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {132, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {133, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {134, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {135, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {136, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {137, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {138, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {139, 2,  1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {140, 0,  1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {141, 2,  2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {142, 1,  6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {143, 2,  5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Message numbers have gaps (80, 93 and 124 have no row), so a row's index is not its number minus
// one. That is why findMessage searches instead of indexing.
const int ZEV_Agent_Log::AgentMessageTableSize =
    static_cast<int>(sizeof ZEV_Agent_Log::ZEVMsgTable / sizeof ZEV_Agent_Log::ZEVMsgTable[0]);

namespace {

// The directory of the running executable, with a trailing "/"; empty when unknown.
std::string executableDirectory() {
    char path[PATH_MAX];
    // readlink does not terminate the path, so its length n builds the string; the size - 1 keeps
    // the result within the buffer. A failure (-1) or an empty result gives the empty directory.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string full(path, static_cast<std::size_t>(n));
    std::size_t slash = full.rfind('/');
    // Everything up to and including the last slash is kept. For example, "/a/b/agent" gives
    // "/a/b/".
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

// A number parameter as the row's kind shows it: "%i", or "%X" for the hex kind.
std::string numberText(int kind, int value) {
    char number[32];
    // The hex kind prints the value's unsigned bit pattern. For example, 255 gives "FF", and -1
    // gives all F digits across unsigned's width.
    if (kind == ZEV_Agent_Log::ParmHex)
        std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(value));
    else
        std::snprintf(number, sizeof number, "%i", value);
    return number;
}

}  // namespace

const ZEVMsgTableEntry* ZEV_Agent_Log::findMessage(int messageNumber) {
    // A linear scan that returns the first row with that number, or nullptr for a number the table
    // lacks.
    for (int i = 0; i < AgentMessageTableSize; ++i)
        if (ZEVMsgTable[i].msgNumber == messageNumber) return &ZEVMsgTable[i];
    return nullptr;
}

void ZEV_Agent_Log::buildIdentifier(const ZEVMsgTableEntry& row, char* buffer) {
    static const char* const Letters[] = {"I", "W", "E", "S"};
    // Severity 0 to 3 maps to I, W, E or S; any other value gets a blank. For example, the row {2,
    // 2, 3} gives severity 2, so the identifier is "ZEV0002E".
    const char* letter = row.severity >= 0 && row.severity <= 3 ? Letters[row.severity] : " ";
    // %04i pads to four digits. snprintf bounds the write at 16 bytes, the size of every
    // identifier buffer here.
    std::snprintf(buffer, 16, "ZEV%04i%s", row.msgNumber, letter);
}

std::string ZEV_Agent_Log::fitted(int messageNumber, const std::string* parms, int which, std::size_t begin,
                                  std::size_t end) {
    const ZEVMsgTableEntry* row = findMessage(messageNumber);
    const std::string& parameter = parms[which];
    // In any of these cases the parameter comes back unchanged: an unknown number, an index
    // outside the row's parameters, an empty or reversed range, or an end past the parameter.
    if (!row || which < 0 || which >= row->numParms || begin >= end || end > parameter.size())
        return parameter;
    char identifier[16];
    buildIdentifier(*row, identifier);
    // The text without the part: what is left of the capacity is the part's room.
    std::string without[10];
    // Only the row's parameters are copied. The rest stay empty, as emit would see them.
    for (int i = 0; i < row->numParms && i < 10; ++i)
        without[i] = parms[i];
    without[which] = parameter.substr(0, begin) + parameter.substr(end);
    // The text is rendered into a far larger buffer than TextCapacity, so the length of the
    // message without the part is measured rather than cut short.
    static const std::uint16_t Room = 65535;
    std::string buffer(Room, '\0');
    char workBuffer[TextCapacity + 1] = {};
    PUX_Desc text = {&buffer[0], Room, 0};
    PUX_Desc work = {workBuffer, TextCapacity, 0};
    puxmsrm(identifier, &text, &work, row->numParms, without[0].c_str(), without[1].c_str(),
            without[2].c_str(), without[3].c_str(), without[4].c_str(), without[5].c_str(),
            without[6].c_str(), without[7].c_str(), without[8].c_str(), without[9].c_str());
    // If the rest of the message plus the part fits the capacity, nothing is shortened. Say
    // TextCapacity is 200, the rest renders as 180 and the part is 50 bytes: 230 exceeds 200, so
    // the part gets 20 bytes of room.
    if (static_cast<std::size_t>(text.length) + (end - begin) <= static_cast<std::size_t>(TextCapacity))
        return parameter;
    // When the rest alone already fills the capacity, the room is 0.
    const std::size_t room = text.length < TextCapacity ? TextCapacity - text.length : 0;
    // Only the part between begin and end is replaced by its shortened form; the text before and
    // after it is kept as it is.
    return parameter.substr(0, begin) + ZEVTextCut::shortened(parameter.substr(begin, end - begin), room) +
           parameter.substr(end);
}

ZEV_Agent_Log::ZEV_Agent_Log() : ZEV_Log(nullptr, 0), catalogHandle(), catalogOpened(0) {
    ZEV_ENTRY("ZEV_Agent_Log::ZEV_Agent_Log", ZEV_PRIVATE);
    std::string path = MOK6_GetEnv("ZEV_MSG_PATH", "");
    // The variable counts as named only when it is set and non-empty. This choice also picks the
    // wording of the failure trace below.
    const bool named = !path.empty();
    // Without a directory the catalogue is the one installed beside the agent.
    if (!named) path = executableDirectory();
    // A separator is added only when the directory lacks one. If the executable's directory is
    // unknown, the path stays empty and the name becomes "ZEVMSGS", relative to the working
    // directory. For example, ZEV_MSG_PATH "/x/msgs" gives "/x/msgs/ZEVMSGS".
    if (!path.empty() && path.back() != '/') path += '/';
    path += "ZEVMSGS";
    // A status of 0 means the catalogue is open and catalogHandle holds its handle.
    int status = puxmsom(path.c_str(), static_cast<int>(path.size()), catalogHandle);
    if (status == 0) {
        // catalogOpened is what tells the destructor whether there is a catalogue to close.
        catalogOpened = 1;
    } else {
        ZEV_TRACE_ALWAYS("Unable to initialize NEB2 - status code is %i", status);
        // The status alone leaves the operator guessing which file was meant and how to name
        // another; every message from here on shows only its identifier and parameters.
        ZEV_TRACE_ALWAYS("The message catalogue %s cannot be read (looked for %s): numbered messages show "
                         "their identifier and parameters only. Set ZEV_MSG_PATH to the folder that holds "
                         "ZEVMSGS (messages/ in the source tree)",
                         path.c_str(), named ? "in the folder ZEV_MSG_PATH names" : "beside the executable");
        catalogOpened = 0;
    }
}

ZEV_Agent_Log::~ZEV_Agent_Log() {
    ZEV_ENTRY("ZEV_Agent_Log::~ZEV_Agent_Log", ZEV_PRIVATE);
    if (catalogOpened) {
        // The catalogue is closed through a byte copy of the handle; the member itself is left
        // untouched.
        unsigned char handle[sizeof catalogHandle];
        std::memcpy(handle, catalogHandle, sizeof handle);
        puxmscm(handle);
    }
}

void ZEV_Agent_Log::LogMessage(const char* file, const char* function, const int line,
                               int messageNumber, ...) const {
    ZEV_ENTRY("ZEV_Agent_Log::LogMessage", ZEV_PRIVATE);
    va_list args;
    va_start(args, messageNumber);
    // SendMessage reads the arguments from this va_list, so va_end must wait until it returns.
    SendMessage(file, function, line, messageNumber, args, 0);
    va_end(args);
}

void ZEV_Agent_Log::LogError(const char* file, const char* function, const int line,
                             int messageNumber, ...) const {
    ZEV_ENTRY("ZEV_Agent_Log::LogError", ZEV_PRIVATE);
    va_list args;
    va_start(args, messageNumber);
    // SendMessage does not read its last argument, so LogError's 1 produces the same output as
    // LogMessage's 0.
    SendMessage(file, function, line, messageNumber, args, 1);
    va_end(args);
}

void ZEV_Agent_Log::SendMessage(const char* file, const char* function, const int line,
                                int messageNumber, va_list& args, int) const {
    ZEV_ENTRY("ZEV_Agent_Log::SendMessage", ZEV_PRIVATE);
    const ZEVMsgTableEntry* row = findMessage(messageNumber);
    // An unknown number has no effect at all: not even its arguments are read.
    if (!row) return;

    std::string parms[10];
    // The parameter count is clamped to 0 through 10, the size of the parms arrays and the
    // catalogue call's argument list.
    int count = row->numParms < 0 ? 0 : (row->numParms > 10 ? 10 : row->numParms);
    for (int i = 0; i < count; ++i) {
        // Callers must pass an int for kinds 1 and 2 and a const char* for kind 0, in table order.
        // For example, message 3 has kinds {1, 0, 1}, so it takes int, text, int.
        if (row->parmTypes[i] == ParmInt || row->parmTypes[i] == ParmHex) {
            parms[i] = numberText(row->parmTypes[i], va_arg(args, int));
        } else {
            const char* text = va_arg(args, const char*);
            // A null text becomes an empty parameter.
            parms[i] = text ? text : "";
        }
    }
    emit(file, function, line, *row, parms);
}

int ZEV_Agent_Log::SendMessageTexts(const char* file, const char* function, const int line,
                                    int messageNumber, const char* const* texts, int count,
                                    int) const {
    ZEV_ENTRY("ZEV_Agent_Log::SendMessageTexts", ZEV_PRIVATE);
    const ZEVMsgTableEntry* row = findMessage(messageNumber);
    // An unknown number returns 1 without printing anything; a known one returns 0.
    if (!row) ZEV_RETURN(1);
    std::string parms[10];
    int used = row->numParms < 0 ? 0 : (row->numParms > 10 ? 10 : row->numParms);
    for (int i = 0; i < used; ++i) {
        // Texts past count, and null texts, become empty parameters.
        const char* text = i < count && texts[i] ? texts[i] : "";
        // Number kinds are parsed from text: decimal for "%i" and base 16 for "%X". Unparsed text
        // gives 0. For example, "12abc" gives 12, and "ff" gives 255, shown as "FF".
        if (row->parmTypes[i] == ParmInt)
            parms[i] = numberText(ParmInt, static_cast<int>(std::strtol(text, nullptr, 10)));
        else if (row->parmTypes[i] == ParmHex)
            parms[i] = numberText(ParmHex, static_cast<int>(std::strtoul(text, nullptr, 16)));
        else
            parms[i] = text;
    }
    emit(file, function, line, *row, parms);
    ZEV_RETURN(0);
}

void ZEV_Agent_Log::emit(const char* file, const char* function, const int line,
                         const ZEVMsgTableEntry& entry, const std::string* parms) const {
    ZEV_ENTRY("ZEV_Agent_Log::emit", ZEV_PRIVATE);
    const ZEVMsgTableEntry* row = &entry;
    char identifier[16];
    buildIdentifier(*row, identifier);
    // The identifier and all ten parameters go out as data through "%s". Unused slots are empty.
    ZEV_TRACE_DETAIL("About to retrieve message %s with parms %s, %s, %s, %s, %s, %s, %s, %s, %s, %s",
                     identifier, parms[0].c_str(), parms[1].c_str(), parms[2].c_str(),
                     parms[3].c_str(), parms[4].c_str(), parms[5].c_str(), parms[6].c_str(),
                     parms[7].c_str(), parms[8].c_str(), parms[9].c_str());

    // Both buffers have one more byte than the capacity passed to the catalogue, and they start
    // zeroed.
    char textBuffer[TextCapacity + 1] = {};
    char workBuffer[TextCapacity + 1] = {};
    PUX_Desc text = {textBuffer, TextCapacity, 0};
    PUX_Desc work = {workBuffer, TextCapacity, 0};
    puxmsrm(identifier, &text, &work, row->numParms, parms[0].c_str(), parms[1].c_str(),
            parms[2].c_str(), parms[3].c_str(), parms[4].c_str(), parms[5].c_str(),
            parms[6].c_str(), parms[7].c_str(), parms[8].c_str(), parms[9].c_str());
    // The reported length is capped at the capacity before it is used to build the RWCString.
    std::size_t length = text.length > TextCapacity ? TextCapacity : text.length;
    // A text the capacity cut ends with whole characters.
    if (length == static_cast<std::size_t>(TextCapacity))
        length = ZEVTextCut::wholeCharacters(textBuffer, length);
    RWCString message(textBuffer, length);

    ZEVTime now;
    std::tm local = {};
    // The same instant feeds both the trace line's time and the event's broken-down time, so the
    // two agree.
    now.extract(&local);
    // Attributed to the caller: the line names the caller's file, function and line.
    TAV6_PrintfFor(file, function, line, "%s %s\r\n", now.asString().data(), message.data());

    // Without an environment the message reaches only the trace line above.
    if (ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment())
        env->getProductEventCollector()->postProductEvent(file, function, line, &local,
                                                          row->severity, message.data());
}
