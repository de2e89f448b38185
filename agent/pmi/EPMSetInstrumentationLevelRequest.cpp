/*
 * Implements the SETIL request over one family's table. setStringParms copies command words into
 * the fields that the type's name row lists, and buildPath walks the type's path row to join the
 * root, fixed texts, groups and those fields into the PMI path. getNumStrings and getString
 * rebuild the path on each call, so they reflect the names set so far. Types outside 1 to maxType
 * have no path and take no words.
 */
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"

#include <cstring>

typedef ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest Request;

Request::EPMSetInstrumentationLevelRequest(const Version& version, const char* serverName, _ILevel level,
                                           _ILType resourceType)
    : EPMCollectionRequest(EPMSetInstrumentationLevel, serverName, nullptr),
      version(version),
      level(level),
      resourceType(resourceType) {}

Request::~EPMSetInstrumentationLevelRequest() = default;

const Request::PathRow* Request::pathRow() const {
    int type = resourceType;
    // Types count from 1, so type 3 reads row 2.
    if (type < 1 || type > version.maxType) return nullptr;
    return &version.paths[type - 1];
}

int Request::buildPath(const char* elements[5]) const {
    const PathRow* row = pathRow();
    if (!row) return 0;
    int count = 0;
    // The caller's five slots fit the root plus the four elements a row can hold.
    elements[count++] = version.root;
    for (int i = 0; i < row->count; ++i) {
        const PathElement& element = row->elements[i];
        if (element.kind == PathElement::Fixed) {
            elements[count++] = element.text;
            continue;
        }
        if (element.kind == PathElement::Group) {
            // A group stands in front of its name only: the next element says whether.
            const PathElement& next = row->elements[i + 1];
            // Unless the row is full-length, an unset name ends the path and its group is left
            // out; for example, a 5.x servlet request with an application but no servlet yields
            // pmi, webAppModule and the application.
            if (!row->fullLength && names[next.name].isNull()) break;
            elements[count++] = element.text;
            continue;
        }
        const RWCString& name = names[element.name];
        if (!row->fullLength && name.isNull()) break;
        // A name that repeats its group's text means the group itself.
        if (element.kind == PathElement::FieldOrGroup && name == row->elements[i - 1].text) break;
        elements[count++] = name.data();
    }
    return count;
}

int Request::getNumStrings() const {
    const char* elements[5];
    return buildPath(elements);
}

const char* Request::getString(int index) const {
    const char* elements[5];
    int count = buildPath(elements);
    // An index outside the path answers an empty string, not null.
    return index >= 0 && index < count ? elements[index] : "";
}

void Request::setStringParms(const RWCString* words) {
    int type = resourceType;
    if (!words || type < 1 || type > version.maxType) return;
    const NameRow& row = version.names[type - 1];
    // Each name takes the command word at its index; for example, 3.5 type 4 takes words 0, 1 and
    // 2 as the host, the application and the servlet.
    for (int i = 0; i < row.count; ++i) names[row.words[i].name] = words[row.words[i].word];
}

int Request::maxWords(const Version& version, int type) {
    // Answers 0 for a type outside the family's table.
    return type < 1 || type > version.maxType ? 0 : version.maxWords[type - 1];
}
