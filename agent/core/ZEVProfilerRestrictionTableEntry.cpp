// The profiler restrictions file: which collection letters some JVMs must not be asked for.
#include "agent/core/ZEVAgent.h"

#include "agent/runtime/ZEVTrace.h"

#include <cstdio>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCREST");

namespace {
const std::size_t LineBufferSize = 4096;

// The next field of a comma-separated line: a maximal run of other characters, blanks at
// both ends removed. Several commas in a row are one separator. False at the line's end.
bool nextField(const char*& cursor, RWCString& field) {
    while (*cursor == ',') ++cursor;
    // Only commas left means no field, so "SOLARIS,mask,," yields three fields at most.
    if (*cursor == '\0') return false;
    const char* start = cursor;
    while (*cursor != '\0' && *cursor != ',') ++cursor;
    const char* end = cursor;
    while (start < end && (*start == ' ' || *start == '\t')) ++start;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    field = RWCString(start, static_cast<std::size_t>(end - start));
    return true;
}
}  // namespace

// The mask is matched case sensitively. Null letters become empty, so such an entry restricts
// nothing.
ZEVAgent::ProfilerRestrictionTableEntry::ProfilerRestrictionTableEntry(const char* mask,
                                                                       const char* letters)
    : ZEVStringMask(mask, CaseSensitive), restrictedTypes(letters ? letters : "") {}

ZEVAgent::ProfilerRestrictionTableEntry::~ProfilerRestrictionTableEntry() = default;

ZEVAgent::ProfilerRestrictionTableEntry*
ZEVAgent::ProfilerRestrictionTableEntry::buildProfilerRestrictionTableEntry(const char* line) {
    ZEV_ENTRY("ZEVAgent::ProfilerRestrictionTableEntry::buildProfilerRestrictionTableEntry",
              ZEV_PRIVATE);
    // A null line reads as empty and yields no entry.
    const char* cursor = line ? line : "";
    RWCString platform, mask, letters;
    if (!nextField(cursor, platform)) ZEV_RETURN(static_cast<ProfilerRestrictionTableEntry*>(nullptr));
    // The platform field is compared in upper case, so "solaris" is accepted. Lines for other
    // platforms give no entry.
    platform.toUpper();
    // The restrictions of this platform are the ones written for the agent's own build.
    if (platform != "SOLARIS" || !nextField(cursor, mask))
        ZEV_RETURN(static_cast<ProfilerRestrictionTableEntry*>(nullptr));
    // The letters field is optional and upper-cased, and fields after it are ignored. "Solaris,
    // 1.4*, hw" gives mask "1.4*" and letters "HW".
    if (nextField(cursor, letters)) letters.toUpper();
    ZEV_TRACE_DETAIL("Profiler restriction: JVM [%s] letters [%s]", mask.data(), letters.data());
    ZEV_RETURN(new ProfilerRestrictionTableEntry(mask.data(), letters.data()));
}

RWCString ZEVAgent::ProfilerRestrictionTableEntry::filterCollectionType(const char* requested,
                                                                        RWCString* removed) const {
    // Reset only when an entry matched, because filterCollectionType runs only then.
    if (removed) *removed = "";
    RWCString result;
    for (const char* letter = requested ? requested : ""; *letter; ++letter) {
        char text[2] = {*letter, '\0'};
        // Matching ignores case: with restricted "HW", requested "abh" gives "ab" and removed "h".
        if (restrictedTypes.contains(text, RWCString::ignoreCase)) {
            if (removed) removed->append(*letter);
        } else {
            result.append(*letter);
        }
    }
    return result;
}

unsigned ZEVAgent::buildProfilerRestrictionTable(const char* path) {
    ZEV_ENTRY("ZEVAgent::buildProfilerRestrictionTable", ZEV_PUBLIC);
    std::FILE* file = std::fopen(path, "re");
    if (!file) {
        // The failure is logged with the path and answered with a return code; the table stays as
        // it was.
        getLog()->LogMessage(__FILE__, "ZEVAgent::buildProfilerRestrictionTable", __LINE__, 82, path);
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::UnableOpenRequestedFile));
    }
    char buffer[LineBufferSize];
    // A line longer than the buffer is read in pieces, each taken as a line of its own.
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::size_t length = std::strlen(buffer);
        // The "\n" is stripped first and then a "\r", so lines ending in CRLF read the same. A
        // piece without a newline is kept whole.
        if (length > 0 && buffer[length - 1] == '\n') {
            buffer[--length] = '\0';
            if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = '\0';
        }
        // Lines that build no entry are skipped silently. Nothing here clears the table, so a
        // second call adds to what an earlier one built.
        if (ProfilerRestrictionTableEntry* entry =
                ProfilerRestrictionTableEntry::buildProfilerRestrictionTableEntry(buffer))
            profilerRestrictionTable.insert(entry);
    }
    std::fclose(file);
    ZEV_RETURN(0u);
}

RWCString ZEVAgent::filterProfilerCollectionTypes(const char* jvmVersion, const char* requested,
                                                  RWCString* removed) const {
    ZEV_ENTRY("ZEVAgent::filterProfilerCollectionTypes", ZEV_PUBLIC);
    // The cast only satisfies the iterator's signature; the loop reads the table without changing
    // it.
    RWSlistCollectablesIterator next(const_cast<RWSlistCollectables&>(profilerRestrictionTable));
    while (RWCollectable* item = next()) {
        const ProfilerRestrictionTableEntry* entry = static_cast<const ProfilerRestrictionTableEntry*>(item);
        // The first entry whose mask matches the version decides; a null version is matched as
        // empty.
        if (*entry == (jvmVersion ? jvmVersion : "")) ZEV_RETURN(entry->filterCollectionType(requested, removed));
    }
    // When no entry matches, the request is returned unchanged and *removed is left as the caller
    // had it.
    ZEV_RETURN(RWCString(requested ? requested : ""));
}
