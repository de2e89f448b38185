// Message parser on expat: the element tree is built while expat reports elements, then
// kept as containers of named fields until the handle is closed.
#include "platform/xml/wub.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Each template carries the tag and version that the entry points check. The options template
// allows nesting to depth 1000, and its format word must still be set to WUB_FORMAT_XML before
// wubParseMessage accepts it.
const WUBFIELDINFO WubFieldInfoTemplate = {{'W', 'B', 'F', 'I'}, 1, {0}, 0, 0, 0};
const WUBERROR WubErrorTemplate = {
    {'W', 'B', 'E', 'R'}, 1, {{{'W', 'B', 'E', 'M'}, 1, {0}}, {{'W', 'B', 'E', 'M'}, 1, {0}}}};
const WUBMSGINFO WubMsgInfoTemplate = {{'W', 'B', 'M', 'I'}, 1, 0};
const WUBPARSEOPTIONS WubParseOptionsTemplate = {{{'W', 'B', 'P', 'F'}, 1, 0},
                                                 {{'W', 'B', 'P', 'L'}, 1, 1000}};

namespace {

// Stamped into every container at creation; validContainer refuses any pointer whose first member
// differs.
constexpr unsigned ContainerMagic = 0x57554243u;  // "WUBC"

struct Document;

// A string field uses only text and an array field only entries; the other member stays empty.
struct Field {
    std::string name;
    int type;                                  // WUB_FIELD_STRING or WUB_FIELD_ARRAY
    std::string text;                          // strings
    std::vector<WubCFieldContainer*> entries;  // arrays
};

}  // namespace

// The document pointer links a container back to the owner that wubCloseHandle deletes.
struct WubCFieldContainer {
    unsigned magic;
    Document* document;
    std::string tag;
    std::vector<Field> fields;
    // Each field's position by name, so that a lookup costs the same on an element of three
    // fields as on one of a hundred thousand. Names are unique: XML allows an attribute once
    // per element, children of one tag share one array, and only attribute names begin
    // with "@".
    std::unordered_map<std::string, std::size_t> byName;

    // The pointer returned points into fields and stays valid only until the next add on this
    // container, because push_back may move the vector.
    Field* find(const std::string& name) {
        auto found = byName.find(name);
        return found == byName.end() ? nullptr : &fields[found->second];
    }
    // The stored index is the size before push_back, which is the new field's position; emplace
    // keeps an existing entry, so the index stays tied to the first field of that name.
    Field& add(Field field) {
        byName.emplace(field.name, fields.size());
        fields.push_back(std::move(field));
        return fields.back();
    }
};

namespace {

struct Document {
    // Every container of the document, the root first. A flat list rather than a tree of
    // owners, so freeing a deeply nested document needs no recursion.
    std::vector<std::unique_ptr<WubCFieldContainer>> containers;
};

struct ErrorState {
    std::string what;
    std::string where;
};
// Per thread, so each thread's wubGetLastError reports its own last call.
thread_local ErrorState LastError;

// The first message says what failed and, in parentheses, where; the second repeats where.
int fail(const char* what, const std::string& where = std::string()) {
    // Example: fail("no field of that name", "id") leaves what = "no field of that name (id)" and
    // where = "id"; it returns 0 so callers can return its value directly.
    LastError.what = what;
    if (!where.empty()) LastError.what += " (" + where + ")";
    LastError.where = where;
    return 0;
}

int succeed() {
    // Each successful call clears the error, so wubGetLastError after a success gives two empty
    // texts.
    LastError.what.clear();
    LastError.where.clear();
    return 1;
}

// Compares exactly four bytes; the tags have no terminating zero.
bool tagIs(const char tag[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Refuses null, a wrong magic and a container without a document; any other pointer is trusted to
// point at a container.
WubCFieldContainer* validContainer(WubCFieldContainer* container) {
    if (!container || container->magic != ContainerMagic || !container->document) return nullptr;
    return container;
}

Field* findField(WubCFieldContainer* container, const char* name) { return container->find(name); }

// Builds the tree while expat walks the text.
struct Builder {
    XML_Parser parser = nullptr;
    std::unique_ptr<Document> document;
    std::vector<WubCFieldContainer*> open;  // the elements not yet closed, innermost last
    long maxDepth = 0;
    // Only the first reason is kept. It is read after XML_Parse fails, because expat then reports
    // just an aborted parse.
    const char* stopReason = nullptr;

    // XML_FALSE makes the stop final: the current XML_Parse call returns an error and the parse
    // cannot resume.
    void stop(const char* reason) {
        if (!stopReason) stopReason = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    // The Document owns the container, and the raw pointer stays valid until the Document is
    // deleted. The first container created is the root, which wubParseMessage returns and
    // wubCloseHandle checks for.
    WubCFieldContainer* newContainer(const char* tag) {
        auto c = std::make_unique<WubCFieldContainer>();
        c->magic = ContainerMagic;
        c->document = document.get();
        c->tag = tag;
        document->containers.push_back(std::move(c));
        return document->containers.back().get();
    }

    void startElement(const XML_Char* name, const XML_Char** atts) {
        // Counts the elements already open: with maxDepth 2 the root (0 open) and its child (1
        // open) are taken, and a grandchild (2 open) stops the parse.
        if (static_cast<long>(open.size()) >= maxDepth) {
            stop("elements are nested too deeply");
            return;
        }
        WubCFieldContainer* element = newContainer(name);
        // expat passes attributes as name/value pairs in document order, ended by a null name.
        for (const XML_Char** a = atts; a && a[0]; a += 2) {
            Field f;
            f.name = std::string("@") + a[0];
            f.type = WUB_FIELD_STRING;
            f.text = a[1] ? a[1] : "";
            element->add(std::move(f));
        }
        // Only the root finds no open element. It joins no array and stays first in
        // document->containers.
        if (!open.empty()) {
            WubCFieldContainer* parent = open.back();
            // Children of one tag share the array field created by the first of them. Attribute
            // fields begin with "@", so a tag never names an attribute field.
            Field* array = parent->find(name);
            if (!array) {
                Field f;
                f.name = name;
                f.type = WUB_FIELD_ARRAY;
                array = &parent->add(std::move(f));
            }
            // `array` may point to a field just added; it is used here before any other add on
            // parent can move it.
            array->entries.push_back(element);
        }
        open.push_back(element);
    }

    void endElement() {
        if (!open.empty()) open.pop_back();
    }

    // expat calls plain functions; these hand the call to the Builder registered with
    // XML_SetUserData.
    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
        static_cast<Builder*>(user)->startElement(name, atts);
    }
    static void XMLCALL onEnd(void* user, const XML_Char*) {
        static_cast<Builder*>(user)->endElement();
    }
    // No document type declaration is taken: nothing can then declare an entity or name an
    // external subset.
    static void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        static_cast<Builder*>(user)->stop("a document type declaration is not accepted");
    }
    // Unreachable without a DTD; refuses outright should expat ever ask.
    static int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*) {
        return XML_STATUS_ERROR;
    }
};

// Called before XML_ParserFree, while expat still knows where parsing stopped.
std::string position(XML_Parser parser) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "line %lu, column %lu",
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)));
    return buffer;
}

// Copies at most size - 1 bytes and always writes a zero; size must be at least 1. Example: size 4
// with "hello" gives "hel".
void copyText(char* target, std::size_t size, const std::string& text) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

int wubParseMessage(void*, const char* text, long length, const WUBPARSEOPTIONS* options, void*,
                    WubCFieldContainer** handle) {
    if (!handle) return fail("no place for the document handle");
    if (!options || !tagIs(options->format.tag, "WBPF") || options->format.version != 1 ||
        !tagIs(options->limits.tag, "WBPL") || options->limits.version != 1)
        return fail("the parse options record is not valid");
    if (options->format.optionWord != WUB_FORMAT_XML) return fail("the message format is not supported");
    // A null text is accepted only with length 0, and is then parsed as the empty text.
    if (length < 0 || (length > 0 && !text)) return fail("the message text is not valid");

    Builder builder;
    builder.document = std::make_unique<Document>();
    // A zero or negative limit is raised to 1, which admits the root element alone.
    builder.maxDepth = options->limits.maxDepth > 0 ? options->limits.maxDepth : 1;
    // A null encoding lets expat detect the encoding from the text.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return fail("no storage for the parser");
    builder.parser = parser;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &Builder::onStart, &Builder::onEnd);
    XML_SetStartDoctypeDeclHandler(parser, &Builder::onDoctype);
    XML_SetExternalEntityRefHandler(parser, &Builder::onExternalEntity);
    // Parameter entities are never parsed, in addition to the refusal of any DOCTYPE.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // expat takes int lengths: a longer text goes in slices.
    const char* rest = text ? text : "";
    long left = length;
    XML_Status status = XML_STATUS_OK;
    do {
        // Slices hold at most INT_MAX / 2 bytes and only the last is marked final. Example: length
        // 0 makes one call with slice 0 marked final, and expat then reports that no element was
        // found.
        int slice = left > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(left);
        left -= slice;
        status = XML_Parse(parser, rest, slice, left == 0 ? XML_TRUE : XML_FALSE);
        rest += slice;
    } while (status == XML_STATUS_OK && left > 0);

    int result;
    // stopReason takes precedence because, after a stop from a handler, expat reports only a
    // generic abort.
    if (status != XML_STATUS_OK) {
        const char* reason = builder.stopReason ? builder.stopReason
                                                : XML_ErrorString(XML_GetErrorCode(parser));
        result = fail(reason ? reason : "the text is not well-formed XML", position(parser));
    } else if (builder.document->containers.empty()) {
        result = fail("the message has no root element");
    } else {
        // release passes ownership to the handle. On the failing branches, builder.document still
        // owns the document and frees it with its containers when builder leaves scope.
        Document* document = builder.document.release();
        *handle = document->containers.front().get();
        result = succeed();
    }
    // The parser is freed on every path once it exists; the document keeps no reference to it.
    XML_ParserFree(parser);
    return result;
}

int wubGetMessageInfo(WubCFieldContainer* container, void*, WUBMSGINFO* info) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!info || !tagIs(info->tag, "WBMI") || info->version != 1)
        return fail("the message information record is not valid");
    info->fieldCount = static_cast<long>(container->fields.size());
    return succeed();
}

int wubGetArrayLength(WubCFieldContainer* container, const char* name, long* length, void*, void*) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!name || !length) return fail("a required argument is missing");
    Field* f = findField(container, name);
    if (!f) return fail("no field of that name", name);
    // A string field (an attribute) has no length to report.
    if (f->type != WUB_FIELD_ARRAY) return fail("the field is not an array", name);
    *length = static_cast<long>(f->entries.size());
    return succeed();
}

int wubGetFieldInfo(WubCFieldContainer* container, const char*, long index, void*, WUBFIELDINFO* info) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!info || !tagIs(info->tag, "WBFI") || info->version != 1)
        return fail("the field information record is not valid");
    // Starting from the template resets every member, so no type, count or name from an earlier
    // call survives in *info.
    WUBFIELDINFO filled = WubFieldInfoTemplate;
    if (index == -1) {
        // The test uses >= so that the terminating zero still fits: a 255-byte tag passes and a
        // 256-byte tag fails.
        if (container->tag.size() >= sizeof filled.name) return fail("the element tag is too long");
        copyText(filled.name, sizeof filled.name, container->tag);
        filled.type = WUB_FIELD_CONTAINER;
        filled.fieldCount = static_cast<long>(container->fields.size());
    } else {
        if (index < 0 || static_cast<std::size_t>(index) >= container->fields.size())
            return fail("the field index is out of range");
        const Field& f = container->fields[static_cast<std::size_t>(index)];
        // A cut name would describe a field that is not there.
        if (f.name.size() >= sizeof filled.name) return fail("the field name is too long");
        copyText(filled.name, sizeof filled.name, f.name);
        filled.type = f.type;
        filled.arrayLength = f.type == WUB_FIELD_ARRAY ? static_cast<long>(f.entries.size()) : 0;
    }
    *info = filled;
    return succeed();
}

int wubGetField(WubCFieldContainer* container, const char* name, long occurrence, void*, void*,
                WubCFieldContainer** result) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!name || !result) return fail("a required argument is missing");
    Field* f = findField(container, name);
    if (!f) return fail("no field of that name", name);
    if (f->type != WUB_FIELD_ARRAY) return fail("the field is not an array", name);
    // Occurrences count from 0: with three children of a tag, 0 to 2 are valid.
    if (occurrence < 0 || static_cast<std::size_t>(occurrence) >= f->entries.size())
        return fail("the occurrence is out of range", name);
    *result = f->entries[static_cast<std::size_t>(occurrence)];
    return succeed();
}

int wubGetString(WubCFieldContainer* container, const char* name, const char** text, long* length,
                 void*, void*) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!name || !text || !length) return fail("a required argument is missing");
    Field* f = findField(container, name);
    if (!f) return fail("no field of that name", name);
    if (f->type == WUB_FIELD_ARRAY) {
        // Static storage, so the pointer handed out stays valid after the document is closed.
        static const char Empty[] = "";
        *text = Empty;
        *length = 0;
        return succeed();
    }
    *text = f->text.c_str();
    *length = static_cast<long>(f->text.size());
    return succeed();
}

int wubGetULong(WubCFieldContainer* container, const char* name, unsigned long* value, void*, void*) {
    if (!validContainer(container)) return fail("the container is not valid");
    if (!name || !value) return fail("a required argument is missing");
    Field* f = findField(container, name);
    if (!f) return fail("no field of that name", name);
    // Only a non-empty string field qualifies; an array field or an empty attribute fails.
    if (f->type != WUB_FIELD_STRING || f->text.empty()) return fail("the field is not a number", name);
    unsigned long n = 0;
    for (char c : f->text) {
        // Signs, blanks and any other non-digit fail; leading zeros are accepted.
        if (c < '0' || c > '9') return fail("the field is not a number", name);
        unsigned long digit = static_cast<unsigned long>(c - '0');
        // The check comes before the multiplication, so n * 10 + digit never wraps. With a 64-bit
        // unsigned long, n = 1844674407370955161 accepts a last digit 5 (giving ULONG_MAX) and
        // refuses 6. *value changes only when the whole text is read.
        if (n > (ULONG_MAX - digit) / 10) return fail("the number is too large", name);
        n = n * 10 + digit;
    }
    *value = n;
    return succeed();
}

int wubGetLastError(WUBERROR* error) {
    // A malformed record returns 0 without touching LastError, so the error can still be read with
    // a correct record.
    if (!error || !tagIs(error->tag, "WBER") || error->version != 1 ||
        !tagIs(error->message[0].tag, "WBEM") || error->message[0].version != 1 ||
        !tagIs(error->message[1].tag, "WBEM") || error->message[1].version != 1)
        return 0;
    // Texts longer than WUB_MESSAGE_SIZE - 1 bytes are cut.
    copyText(error->message[0].text, sizeof error->message[0].text, LastError.what);
    copyText(error->message[1].text, sizeof error->message[1].text, LastError.where);
    return 1;
}

int wubCloseHandle(WubCFieldContainer** handle, void*, void*) {
    if (!handle || !validContainer(*handle)) return fail("the handle is not valid");
    Document* document = (*handle)->document;
    // Only the first container of its document is accepted, so a child container obtained from
    // wubGetField cannot close the document.
    if (document->containers.empty() || document->containers.front().get() != *handle)
        return fail("the handle is not a document handle");
    // Deleting the Document frees all its containers and field texts; every pointer from
    // wubGetField and wubGetString into it becomes invalid.
    delete document;
    *handle = nullptr;
    return succeed();
}
