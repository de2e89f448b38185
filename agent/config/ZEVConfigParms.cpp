#include "agent/config/ZEVConfigParms.h"

#include "agent/config/ZEVConfigLog.h"
#include "agent/config/ZEV_XML.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

ZEV_TRACE_UNIT("ZEVCCONF");

namespace {

using AgentRow = ZEVParmRow<ZEVAgentConfigParms>;
using ServerRow = ZEVParmRow<ZEVAppServerConfigParms>;

// The one array of the file: its elements are read as per-server sets, not applied as keys.
const char* const MonitorAppServer = "MonitorAppServer";
// Where a value stands when it is not in a MonitorAppServer element, as message 142 says it.
const char* const RootElement = "root element";

struct KeyMatch {
    const AgentRow* agent = nullptr;
    const ServerRow* server = nullptr;
    bool array = false;
    bool found() const { return agent || server || array; }
};

std::string lowerCase(const char* text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

template <class Set>
void indexRows(std::unordered_map<std::string, KeyMatch>& index, const ZEVParmRow<Set>* rows, std::size_t count,
               const ZEVParmRow<Set>* KeyMatch::*slot) {
    for (std::size_t i = 0; i < count; ++i)
        for (const char* name : rows[i].keys) {
            if (!name) continue;
            KeyMatch match;
            match.*slot = &rows[i];
            index.emplace(lowerCase(name), match);  // an agent-wide key keeps its place
        }
}

// Keys compare without regard to case; no two keys differ only in case. Every key of both
// tables is indexed once, so a file's every attribute costs one lookup, not a table walk.
KeyMatch findKey(const char* key) {
    static const std::unordered_map<std::string, KeyMatch> index = [] {
        std::unordered_map<std::string, KeyMatch> built;
        indexRows(built, ZEVAgentConfigParms::ParmTable, ZEVAgentConfigParms::ParmTableSize, &KeyMatch::agent);
        indexRows(built, ZEVAppServerConfigParms::ParmTable, ZEVAppServerConfigParms::ParmTableSize, &KeyMatch::server);
        KeyMatch array;
        array.array = true;
        built.emplace(lowerCase(MonitorAppServer), array);
        return built;
    }();
    auto found = index.find(lowerCase(key));
    return found == index.end() ? KeyMatch() : found->second;
}

// What a number's text is: a whole decimal number (blanks around it and one sign allowed,
// nothing else) within int, one beyond int either way, or no whole number at all.
enum class NumberText { Whole, TooLarge, TooSmall, Other };

NumberText wholeNumber(const char* value, int* number) {
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    const char* digits = p + (*p == '+' || *p == '-' ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return NumberText::Other;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(p, &end, 10);
    const bool beyond = errno == ERANGE || n < INT_MIN || n > INT_MAX;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return NumberText::Other;
    if (beyond) return *p == '-' ? NumberText::TooSmall : NumberText::TooLarge;
    *number = static_cast<int>(n);
    return NumberText::Whole;
}

bool blank(const char* value) {
    while (*value == ' ' || *value == '\t') ++value;
    return *value == '\0';
}

bool wordMatches(const char* value, const char* word, ZEVParmMatch match) {
    switch (match) {
    case ZEVMatchWhole:
        return ZEVstricmp(value, word) == 0;
    case ZEVMatchLeadingPart: {
        std::size_t length = std::strlen(value);
        return length > 0 && length <= std::strlen(word) && strncasecmp(value, word, length) == 0;
    }
    case ZEVMatchFirstLetter:
        return std::tolower(static_cast<unsigned char>(value[0])) ==
               std::tolower(static_cast<unsigned char>(word[0]));
    }
    return false;
}

// The word the value matches, or null; `empty` tells whether the empty value is taken.
const ZEVParmWord* findWord(const ZEVParmWords& words, const char* value, bool* empty) {
    *empty = value[0] == '\0';
    if (*empty) return nullptr;
    for (const ZEVParmWord& word : words.words)
        if (word.word && wordMatches(value, word.word, words.match)) return &word;
    return nullptr;
}

// What a row takes, as message 142 or 143 says it ("a whole number from 0 to 65535"). A number
// beyond int is told the bound it passes, even where the row itself sets none.
std::string takenValues(ZEVParmConversion conversion, const ZEVParmRange& range, const ZEVParmWords* words,
                        NumberText number) {
    char text[160];
    if (conversion == ZEVConvInteger) {
        const bool minimum = range.minimum != INT_MIN || number == NumberText::TooSmall;
        const bool maximum = range.maximum != INT_MAX || number == NumberText::TooLarge;
        if (minimum && maximum)
            std::snprintf(text, sizeof text, "a whole number from %d to %d", range.minimum, range.maximum);
        else if (minimum)
            std::snprintf(text, sizeof text, "a whole number of at least %d", range.minimum);
        else if (maximum)
            std::snprintf(text, sizeof text, "a whole number of at most %d", range.maximum);
        else
            return "a whole number";
        return text;
    }
    if (!words) return "a text";
    std::string list;
    for (const ZEVParmWord& word : words->words) {
        if (!word.word) continue;
        if (!list.empty()) list += ", ";
        list += words->match == ZEVMatchFirstLetter ? std::string(word.word, 1) + "..." : word.word;
    }
    std::string taken = "one of " + list;
    if (words->match == ZEVMatchLeadingPart) taken += " (or a leading part of one)";
    if (words->emptyTaken) taken += ", or empty";
    return taken;
}

// The value a set keeps, as message 142 shows it: a word row's number as its word.
template <class Set>
std::string keptValue(const Set& set, const ZEVParmRow<Set>& row) {
    if (!row.isNumber()) return (set.*row.getText)();
    int number = (set.*row.getNumber)();
    if (row.words)
        for (const ZEVParmWord& word : row.words->words)
            if (word.word && word.number == number) return word.word;
    return std::to_string(number);
}

enum class Applied { Taken, Refused, RefusesStart };

// Where a value stands, as message 142 names it.
struct ValueSource {
    const char* element;  // "root element", "MonitorAppServer element 2 of server1"
    const char* file;
};

// Converts the value as the row says and calls its setter. A value outside what the row takes
// is named in a numbered message; it is read as the row reads such a value, or, where the row
// has no reading for it, sets nothing.
template <class Set>
Applied applyValue(Set& set, const ZEVParmRow<Set>& row, const char* key, const char* value,
                   const ValueSource& source) {
    const char* name = key[0] == '@' ? key + 1 : key;
    int number = 0;
    bool taken = true;
    NumberText numberText = NumberText::Other;
    std::string reading;  // what is used for a value outside the row, when it has a reading
    switch (row.conversion) {
    case ZEVConvText:
        if (!value) return Applied::Taken;
        if (row.words) {
            bool empty = false;
            taken = findWord(*row.words, value, &empty) || (empty && row.words->emptyTaken);
            if (!taken && row.words->otherReading) reading = row.words->otherReading;
        }
        // Kept as written: its readers read a value outside the words their own way.
        if (taken || !reading.empty()) (set.*row.setText)(value);
        break;
    case ZEVConvInteger:
        // The parser has said why it gave no text; the number is then 0.
        if (!value) {
            (set.*row.setNumber)(0);
            return Applied::Taken;
        }
        numberText = wholeNumber(value, &number);
        taken = numberText == NumberText::Whole && number >= row.range.minimum && number <= row.range.maximum;
        if (taken) {
            (set.*row.setNumber)(number);
        } else if (row.range.emptyIsZero && blank(value)) {
            (set.*row.setNumber)(0);
            // Its reader takes 0 as the default, and that is what the agent then uses.
            reading = "the default " + std::to_string(row.defaultNumber);
        }
        break;
    case ZEVConvDigits:
        if (!value) return Applied::Taken;
        if (ZEVConfigParms::isNumeric(value)) {
            // All digits: beyond int it stays at the largest int, for the server to bound.
            long long n = std::strtoll(value, nullptr, 10);
            (set.*row.setNumber)(n > INT_MAX ? INT_MAX : static_cast<int>(n));
        } else {
            ZEV_CONFIG_LOG(LogMessage, "ZEVConfigParms::setParameter", 125, "JVMProfilerSampleInterval", value,
                           row.defaultNumber);
        }
        return Applied::Taken;
    case ZEVConvWord: {
        if (!value) return Applied::Taken;
        bool empty = false;
        const ZEVParmWord* word = findWord(*row.words, value, &empty);
        taken = word || (empty && row.words->emptyTaken);
        if (taken) {
            (set.*row.setNumber)(word ? word->number : row.words->emptyNumber);
        } else if (row.words->otherReading) {
            reading = row.words->otherReading;
            (set.*row.setNumber)(row.words->otherNumber);
        }
        break;
    }
    }
    if (taken) return Applied::Taken;
    std::string values = takenValues(row.conversion, row.range, row.words, numberText);
    if (row.range.refusesStart && reading.empty()) {
        ZEV_CONFIG_LOG(LogError, "ZEVConfigParms::setParameter", 143, name, value, values.c_str(), source.element,
                       source.file);
        return Applied::RefusesStart;
    }
    std::string used = reading.empty() ? "'" + keptValue(set, row) + "'" : reading;
    ZEV_CONFIG_LOG(LogMessage, "ZEVConfigParms::setParameter", 142, name, value, values.c_str(), used.c_str(),
                   source.element, source.file);
    return Applied::Refused;
}

bool holdsPassword(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("password") != std::string::npos;
}

// Option words as the printout shows them: a password given as "name=value" is never shown.
std::string maskedOptions(const char* options) {
    std::string shown(options ? options : "");
    std::size_t start = 0;
    while (start < shown.size()) {
        std::size_t end = shown.find(' ', start);
        if (end == std::string::npos) end = shown.size();
        std::size_t equals = shown.find('=', start);
        if (equals != std::string::npos && equals < end && holdsPassword(shown.substr(start, equals - start))) {
            shown.replace(equals + 1, end - equals - 1, "********");
            end = equals + 1 + 8;
        }
        start = end + 1;
    }
    return shown;
}

// One printout line: formatted in full, however long its value.
void appendLine(std::string& text, const char* indent, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(line, sizeof line, format, args);
    text += indent;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof line) {
        text += line;
    } else if (n >= 0) {
        std::string longer(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&longer[0], longer.size(), format, again);
        longer.resize(static_cast<std::size_t>(n));
        text += longer;
    }
    va_end(again);
    va_end(args);
}

template <class Set>
void appendRows(std::string& text, const ZEVParmRow<Set>* rows, std::size_t count, const Set& set,
                const char* headerIndent, const char* lineIndent) {
    for (std::size_t i = 0; i < count; ++i) {
        const ZEVParmRow<Set>& row = rows[i];
        switch (row.print) {
        case ZEVPrintNone:
            break;
        case ZEVPrintHeader:
            appendLine(text, headerIndent, row.format, (set.*row.getText)());
            break;
        case ZEVPrintNumber:
            appendLine(text, lineIndent, row.format, (set.*row.getNumber)());
            break;
        case ZEVPrintText:
            appendLine(text, lineIndent, row.format, (set.*row.getText)());
            break;
        case ZEVPrintTextIfSet: {
            const char* value = (set.*row.getText)();
            if (value && *value) appendLine(text, lineIndent, row.format, value);
            break;
        }
        case ZEVPrintYesNo:
            appendLine(text, lineIndent, row.format, (set.*row.getNumber)() ? "Y" : "N");
            break;
        case ZEVPrintLockLevel: {
            static const char* const Names[] = {"Disabled", "Enabled", "High"};
            int level = (set.*row.getNumber)();
            char number[16];
            std::snprintf(number, sizeof number, "%d", level);
            appendLine(text, lineIndent, row.format, level >= 0 && level <= 2 ? Names[level] : number);
            break;
        }
        case ZEVPrintOptions:
            appendLine(text, lineIndent, row.format, maskedOptions((set.*row.getText)()).c_str());
            break;
        case ZEVPrintJoined: {
            RWCString joined;
            appendLine(text, lineIndent, row.format, (set.*row.getJoined)(&joined));
            break;
        }
        }
    }
}

}  // namespace

ZEVConfigParms::ZEVConfigParms() : defaultParms(nullptr), ready(0), sourceElement(RootElement) {
    ZEV_ENTRY("ZEVConfigParms::ZEVConfigParms", ZEV_PUBLIC);
    agentConfigParms.applyDefaults();
    defaultParms.applyDefaults();
}

ZEVConfigParms::~ZEVConfigParms() {
    ZEV_ENTRY("ZEVConfigParms::~ZEVConfigParms", ZEV_PUBLIC);
    appServers.clearAndDestroy();
}

int ZEVConfigParms::isNumeric(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

void ZEVConfigParms::setParameter(ZEVAppServerConfigParms* set, const char* key, const char* value) {
    ZEV_ENTRY("ZEVConfigParms::setParameter", ZEV_PRIVATE);
    if (!key) return;
    ZEV_TRACE_FLOW("Parameter %s", key);
    KeyMatch match = findKey(key);
    if (!match.found()) {
        ZEV_CONFIG_LOG(LogMessage, "ZEVConfigParms::setParameter", 32, key[0] == '@' ? key + 1 : key);
        return;
    }
    const ValueSource source{sourceElement.c_str(), sourceFile.c_str()};
    Applied applied = Applied::Taken;
    if (const AgentRow* row = match.agent)
        applied = applyValue(agentConfigParms, *row, key, value, source);
    else if (match.server && set)
        applied = applyValue(*set, *match.server, key, value, source);
    if (applied == Applied::RefusesStart) startRefused = true;
}

unsigned ZEVConfigParms::readFromFile(const char* path) {
    ZEV_ENTRY("ZEVConfigParms::readFromFile", ZEV_PUBLIC);
    ZEV_TRACE_FLOW("File Name <%s>", path ? path : "");
    ZEVReturnCode rc;

    // Opened without waiting: a FIFO must not hold start-up until some writer appears. The
    // parser refuses anything but a regular file.
    int descriptor = path ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    int openError = descriptor < 0 ? errno : 0;
    FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "r") : nullptr;
    if (descriptor >= 0 && !file) {
        openError = errno;
        ::close(descriptor);
    }
    // Only a text the parser rejected is unparsable: a file that could not be read has been
    // named by message 30 with the reason, and message 27 would call it what it is not.
    bool unparsable = false;
    if (file) {
        ZEV_XML xml;
        xml.setSourceName(path);
        sourceFile = path;
        rc = xml.parse(file);
        unparsable = !rc.OK() && xml.parserReached();
        if (rc.OK()) {
            // The root's fields first, all of them, so every per-server set below starts from
            // the complete default set wherever the root attributes stand in the file.
            int count = xml.getElementCount(nullptr);
            for (int i = 0; i < count; ++i) {
                WUBFIELDINFO info = WubFieldInfoTemplate;
                xml.getElementInfo(nullptr, i, &info);
                // A field the parser could not describe is never applied under another name.
                if (info.name[0] == '\0') continue;
                setParameter(&defaultParms, info.name, xml.getString(nullptr, info.name));
            }
            int elementNumber = 0;
            for (int i = 0; i < count; ++i) {
                WUBFIELDINFO info = WubFieldInfoTemplate;
                xml.getElementInfo(nullptr, i, &info);
                if (info.name[0] == '\0' || ZEVstricmp(info.name, MonitorAppServer) != 0) continue;
                long occurrences = xml.getArrayLength(nullptr, info.name);
                for (long j = 0; j < occurrences; ++j) {
                    ++elementNumber;
                    WubCFieldContainer* element = nullptr;
                    if (xml.getElement(nullptr, info.name, j, &element) != ZEVReturnCode::Success)
                        continue;
                    auto* set = new ZEVAppServerConfigParms(defaultParms);
                    if (!set) continue;
                    appServers.append(set);
                    // The element's fields are taken first, so that a warning about any of them
                    // names the element's server, wherever its Name stands among them.
                    WUBFIELDINFO whole = WubFieldInfoTemplate;
                    xml.getElementInfo(element, -1, &whole);
                    std::vector<std::pair<std::string, const char*>> fields;
                    const char* serverName = nullptr;
                    for (long k = 0; k < whole.fieldCount; ++k) {
                        WUBFIELDINFO field = WubFieldInfoTemplate;
                        xml.getElementInfo(element, k, &field);
                        if (field.name[0] == '\0') continue;
                        const char* text = xml.getString(element, field.name);
                        if (text && ZEVstricmp(field.name, "@Name") == 0) serverName = text;
                        fields.emplace_back(field.name, text);
                    }
                    sourceElement = "MonitorAppServer element " + std::to_string(elementNumber);
                    if (!serverName)
                        sourceElement += " without Name";
                    else if (!*serverName)
                        sourceElement += " with an empty Name";
                    else
                        sourceElement += std::string(" of ") + serverName;
                    for (const auto& field : fields) setParameter(set, field.first.c_str(), field.second);
                }
            }
            sourceElement = RootElement;
        }
        sourceFile.clear();
        std::fclose(file);
    } else if (!path || openError == ENOENT) {
        // Not an error: the defaults stand. The path is traced so a mistyped one shows.
        RWCString reason;
        ZEVGetLastError(&reason, openError);
        ZEV_TRACE_ERROR("Parameter file <%s> could not be opened (%s); using default parameters",
                        path ? path : "", reason.data());
    } else {
        // A file that is there but cannot be opened (no permission, a loop of links) is the
        // operator's file all the same: running on the defaults would monitor nothing.
        RWCString reason;
        ZEVGetLastError(&reason, openError);
        ZEV_CONFIG_LOG(LogMessage, "ZEVConfigParms::readFromFile", 30, path, reason.data());
        rc = ZEVReturnCode::InvalidAgentConfigurationFile;
    }
    // A value no collector could reach the agent with has been named by message 143.
    if (rc.OK() && startRefused) rc = ZEVReturnCode::InvalidAgentConfigurationFile;
    ready.store(1, std::memory_order_release);
    readyEvent.post();

    // The file's name, not the last system error: a parse failure sets no error number, and
    // message 30 has given the line, the column and the parser's reason.
    if (unparsable) ZEV_CONFIG_LOG(LogMessage, "ZEVConfigParms::readFromFile", 27, path);
    // The start ends here on a failure: a printout of the defaults would bury the reason, so
    // it is left to the flow trace.
    if (rc.OK() || ZEV_TRACE_ON(TAV6_FLOW)) print();
    ZEV_RETURN(static_cast<unsigned>(rc));
}

void ZEVConfigParms::waitUntilReady() {
    while (ready.load(std::memory_order_acquire) == 0) readyEvent.waitWithTimeout(1);
}

ZEVAgentConfigParms* ZEVConfigParms::getAgentConfigParms() {
    waitUntilReady();
    return &agentConfigParms;
}

ZEVAppServerConfigParms* ZEVConfigParms::getAppServerConfigParms(const char* name) {
    ZEV_ENTRY("ZEVConfigParms::getAppServerConfigParms", ZEV_PRIVATE);
    waitUntilReady();
    if (name) {
        ZEVAppServerConfigParms probe(name);
        if (RWCollectable* found = appServers.find(&probe))
            ZEV_RETURN(static_cast<ZEVAppServerConfigParms*>(found));
    }
    ZEV_TRACE_FLOW("Configuration parameters not found for application server <%s>; using default parameters",
                   name ? name : "(null)");
    ZEV_RETURN(&defaultParms);
}

int ZEVConfigParms::isExcluded(const char* name) {
    return ZEVstricmp(getAppServerConfigParms(name)->getExclude(), "Yes") == 0 ? 1 : 0;
}

int ZEVConfigParms::isAuthorized(const char* user, const char* name) {
    return getAppServerConfigParms(name)->isAuthorized(user);
}

RWSlistCollectablesIterator* ZEVConfigParms::getAppServersIterator() {
    return new RWSlistCollectablesIterator(appServers);
}

std::string ZEVConfigParms::printText() {
    const char* indent = "    ";
    const char* twoIndents = "        ";
    std::string text = "ZEVAgent configuration parameters:\n";
    appendLine(text, indent, "Global parameters:\n");
    appendRows(text, ZEVAgentConfigParms::ParmTable, ZEVAgentConfigParms::ParmTableSize,
               agentConfigParms, indent, twoIndents);
    appendRows(text, ZEVAppServerConfigParms::ParmTable, ZEVAppServerConfigParms::ParmTableSize,
               defaultParms, indent, twoIndents);
    RWSlistCollectablesIterator next(appServers);
    while (RWCollectable* item = next())
        appendRows(text, ZEVAppServerConfigParms::ParmTable, ZEVAppServerConfigParms::ParmTableSize,
                   *static_cast<const ZEVAppServerConfigParms*>(item), indent, twoIndents);
    return text;
}

void ZEVConfigParms::print() {
    ZEV_ENTRY("ZEVConfigParms::print", ZEV_PUBLIC);
    std::string text = printText();
    ZEV_TRACE_ALWAYS("%s", text.c_str());
}

namespace {
const std::vector<const char*>& allKeys() {
    static const std::vector<const char*> keys = [] {
        std::vector<const char*> k;
        for (std::size_t i = 0; i < ZEVAgentConfigParms::ParmTableSize; ++i)
            for (const char* name : ZEVAgentConfigParms::ParmTable[i].keys)
                if (name) k.push_back(name);
        for (std::size_t i = 0; i < ZEVAppServerConfigParms::ParmTableSize; ++i)
            for (const char* name : ZEVAppServerConfigParms::ParmTable[i].keys)
                if (name) k.push_back(name);
        k.push_back(MonitorAppServer);
        return k;
    }();
    return keys;
}
}  // namespace

std::size_t ZEVConfigParms::keyCount() { return allKeys().size(); }

const char* ZEVConfigParms::keyName(std::size_t index) {
    return index < allKeys().size() ? allKeys()[index] : nullptr;
}
