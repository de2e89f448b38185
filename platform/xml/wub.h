// Message parser (stand-in): turns an XML text into a tree of named fields.
//
// Model of a parsed message:
//   - A container is one element. The document handle is the root element's container.
//   - Each attribute of an element is a string field named "@" + the attribute's name, in
//     document order.
//   - All child elements with one tag form one array field of their parent, named by the tag
//     and placed where the first of them stands; its length is the number of those children
//     and each occurrence is itself a container (wubGetField).
//   - Fields of a container are numbered from 0: attributes first, then the child arrays.
//   - Text content, comments and processing instructions are not fields.
//
// Safety: the parser takes no document type declaration at all (a DOCTYPE is an error), so
// no external entity or DTD is ever loaded and no entity expands beyond the five predefined
// ones and character references.
//
// Every function answers nonzero on success and 0 on failure. After a failure,
// wubGetLastError describes it; the last error is kept per thread. Each record passed in
// must begin with its tag and version, as its template gives them (fill it from the
// template before the call); a record with another tag or version is refused.
//
// A document lives until wubCloseHandle; its containers and texts stay valid until then.
#pragma once

#include <cstddef>

struct WubCFieldContainer;  // opaque

constexpr int WUB_NAME_SIZE = 256;     // field name buffer, terminating zero included
constexpr int WUB_MESSAGE_SIZE = 512;  // error text buffer, terminating zero included

// Kinds of field reported by wubGetFieldInfo.
constexpr int WUB_FIELD_CONTAINER = 0;  // index -1: the container itself
constexpr int WUB_FIELD_STRING = 1;
constexpr int WUB_FIELD_ARRAY = 2;

// Option word of the parse options: the text is XML (the only format there is).
constexpr unsigned WUB_FORMAT_XML = 1;

// Description of one field (index >= 0) or of the container itself (index -1).
struct WUBFIELDINFO {
    char tag[4];                // "WBFI"
    int version;                // 1
    char name[WUB_NAME_SIZE];   // the field's name, or the container's element tag
    int type;                   // WUB_FIELD_*
    long fieldCount;            // index -1: the container's number of fields; else 0
    long arrayLength;           // arrays: the number of occurrences; else 0
};

// One message of an error record.
struct WUBERRORMESSAGE {
    char tag[4];                  // "WBEM"
    int version;                  // 1
    char text[WUB_MESSAGE_SIZE];  // empty when there is nothing to say
};

// The last error of the calling thread: the first message says what failed and where, the
// second where alone (the line and column of the text after a parse, else the field name).
struct WUBERROR {
    char tag[4];  // "WBER"
    int version;  // 1
    WUBERRORMESSAGE message[2];
};

// Information about a container.
struct WUBMSGINFO {
    char tag[4];      // "WBMI"
    int version;      // 1
    long fieldCount;  // the container's number of fields
};

// Parse options: the format, then the reading limits.
struct WUBPARSEFORMAT {
    char tag[4];          // "WBPF"
    int version;          // 1
    unsigned optionWord;  // WUB_FORMAT_XML
};
struct WUBPARSELIMITS {
    char tag[4];          // "WBPL"
    int version;          // 1
    long maxDepth;        // deepest nesting of elements accepted
};
struct WUBPARSEOPTIONS {
    WUBPARSEFORMAT format;
    WUBPARSELIMITS limits;
};

// Templates: copy one into a record before handing the record to the parser.
extern const WUBFIELDINFO WubFieldInfoTemplate;
extern const WUBERROR WubErrorTemplate;
extern const WUBMSGINFO WubMsgInfoTemplate;
extern const WUBPARSEOPTIONS WubParseOptionsTemplate;  // optionWord 0: must be set

// Parses `length` bytes of `text` (no terminating zero needed) and stores the document
// handle in *handle. `session` and `reserved` are 0. A text that is not well-formed XML, a
// DOCTYPE, or a nesting deeper than the options allow fails, and *handle is left unchanged.
int wubParseMessage(void* session, const char* text, long length, const WUBPARSEOPTIONS* options,
                    void* reserved, WubCFieldContainer** handle);

// The container's number of fields, into info->fieldCount.
int wubGetMessageInfo(WubCFieldContainer* container, void* reserved, WUBMSGINFO* info);

// The number of occurrences of the named array field, into *length (left unchanged on
// failure). Fails for a name that has no field or names a string field.
int wubGetArrayLength(WubCFieldContainer* container, const char* name, long* length,
                      void* reserved1, void* reserved2);

// Describes field `index` (0 to count - 1) of the container, or, with index -1, the
// container itself; the whole record is filled. A name that does not fit the record fails.
int wubGetFieldInfo(WubCFieldContainer* container, const char* reserved1, long index,
                    void* reserved2, WUBFIELDINFO* info);

// Opens occurrence `occurrence` of the named array field into *result.
int wubGetField(WubCFieldContainer* container, const char* name, long occurrence,
                void* reserved1, void* reserved2, WubCFieldContainer** result);

// The text of the named field and its length in bytes. The text ends in a zero byte and
// belongs to the document. An array field has no text of its own: it answers the empty text
// and succeeds. A name that has no field fails.
int wubGetString(WubCFieldContainer* container, const char* name, const char** text,
                 long* length, void* reserved1, void* reserved2);

// The text of the named string field read as an unsigned decimal number (digits only).
int wubGetULong(WubCFieldContainer* container, const char* name, unsigned long* value,
                void* reserved1, void* reserved2);

// Fills the record with the calling thread's last error.
int wubGetLastError(WUBERROR* error);

// Frees the document and sets *handle to null. A null *handle fails.
int wubCloseHandle(WubCFieldContainer** handle, void* reserved1, void* reserved2);
