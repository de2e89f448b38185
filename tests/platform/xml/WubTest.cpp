// The message parser: how an XML text becomes containers of named fields, which texts it
// refuses, and what each accessor answers after a failure.
#include "platform/xml/wub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One parsed document, closed at the end of the scope.
class Document {
public:
    // The options start from the template with the format word set to XML, and the depth limit is
    // overridden only when positive, so the default of 0 keeps the template's limit. The length is
    // passed explicitly, so the text need not end in a zero byte. A non-zero return means the
    // parse succeeded.
    explicit Document(const std::string& text, long maxDepth = 0) {
        WUBPARSEOPTIONS options = WubParseOptionsTemplate;
        options.format.optionWord = WUB_FORMAT_XML;
        if (maxDepth > 0) options.limits.maxDepth = maxDepth;
        ok = wubParseMessage(nullptr, text.data(), static_cast<long>(text.size()), &options, nullptr,
                             &handle) != 0;
    }
    // Only a successful parse leaves a handle, because a refused text leaves it null, so a failed
    // Document closes nothing and its error text stays readable afterwards.
    ~Document() {
        if (handle) wubCloseHandle(&handle, nullptr, nullptr);
    }
    bool ok = false;
    WubCFieldContainer* handle = nullptr;
};

// The error record must begin as a copy of its template, because a zeroed record is refused later
// in this file. Only the first message text is returned, and the call itself is expected to
// succeed.
std::string lastError() {
    WUBERROR error = WubErrorTemplate;
    EXPECT_NE(0, wubGetLastError(&error));
    return error.message[0].text;
}

// Index -1 describes the container itself (its name, its type and its field count), and indexes
// from 0 describe its fields in order. On failure the last error text is added to the test output.
WUBFIELDINFO info(WubCFieldContainer* c, long index) {
    WUBFIELDINFO i = WubFieldInfoTemplate;
    EXPECT_NE(0, wubGetFieldInfo(c, nullptr, index, nullptr, &i)) << lastError();
    return i;
}

// The length starts at -1 so that a call which never sets it shows up as a mismatch. A null text
// becomes "<null>", and the check against the zero-terminated size ensures the reported length and
// the terminator agree.
std::string text(WubCFieldContainer* c, const char* name) {
    const char* t = nullptr;
    long length = -1;
    EXPECT_NE(0, wubGetString(c, name, &t, &length, nullptr, nullptr)) << lastError();
    if (!t) return "<null>";
    EXPECT_EQ(std::string(t).size(), static_cast<std::size_t>(length));
    return std::string(t, static_cast<std::size_t>(length));
}

// Every field of a container as "name" or "name[length]", in the parser's order.
std::vector<std::string> fieldNames(WubCFieldContainer* c) {
    std::vector<std::string> names;
    // The count comes from the container's own record at index -1, and every index from 0 up to
    // that count is then described.
    WUBFIELDINFO whole = info(c, -1);
    for (long i = 0; i < whole.fieldCount; ++i) {
        WUBFIELDINFO f = info(c, i);
        std::string n = f.name;
        if (f.type == WUB_FIELD_ARRAY) n += "[" + std::to_string(f.arrayLength) + "]";
        names.push_back(n);
    }
    return names;
}

// The text combines an XML declaration, a comment, CRLF line ends, both quote styles, named and
// numeric character references, a namespace attribute, stray text, a nested element, and a tag
// that differs from another only in letter case.
const char* const ParameterFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- agent parameters -->\r\n"
    "<ZEVAgentConfiguration AgentId='prod &amp; test' JVMExtraOptions=\"-Dq=&quot;x&quot; -Da=&lt;&#65;&gt;\"\r\n"
    "    xmlns=\"urn:zev\">\r\n"
    "  some text that is not a field\r\n"
    "  <MonitorAppServer Name=\"server1\" Exclude=\"No\"><Inner Deep=\"1\"/></MonitorAppServer>\r\n"
    "  <Extra/>\r\n"
    "  <MonitorAppServer Name=\"server2\"/>\r\n"
    "  <monitorappserver Name=\"lower\"/>\r\n"
    "</ZEVAgentConfiguration>\r\n";

TEST(WubParser, AttributesAndChildArraysBecomeFieldsInDocumentOrder) {
    Document doc(ParameterFile);
    ASSERT_TRUE(doc.ok) << lastError();
    WubCFieldContainer* root = doc.handle;

    WUBMSGINFO mi = WubMsgInfoTemplate;
    ASSERT_NE(0, wubGetMessageInfo(root, nullptr, &mi));
    // There are three attributes plus three arrays, so six fields. The two MonitorAppServer
    // elements count as one field, and the comment and the stray text add none.
    EXPECT_EQ(6, mi.fieldCount);
    WUBFIELDINFO whole = info(root, -1);
    EXPECT_EQ(WUB_FIELD_CONTAINER, whole.type);
    EXPECT_STREQ("ZEVAgentConfiguration", whole.name);
    EXPECT_EQ(mi.fieldCount, whole.fieldCount);

    // Children of one tag form one array where the first of them stands; tags are exact-case.
    EXPECT_EQ((std::vector<std::string>{"@AgentId", "@JVMExtraOptions", "@xmlns", "MonitorAppServer[2]",
                                        "Extra[1]", "monitorappserver[1]"}),
              fieldNames(root));
    // The predefined entity reference is decoded, so the field holds a bare ampersand, and the
    // single-quoted attribute reads the same as a double-quoted one.
    EXPECT_EQ("prod & test", text(root, "@AgentId"));
    // Each reference is replaced by its character: &quot; gives a double quote, &lt; and &gt; give
    // angle brackets, and &#65; gives 'A'.
    EXPECT_EQ("-Dq=\"x\" -Da=<A>", text(root, "@JVMExtraOptions"));
    // An element field has no text of its own; asking for it is not a failure.
    EXPECT_EQ("", text(root, "MonitorAppServer"));

    long length = -1;
    ASSERT_NE(0, wubGetArrayLength(root, "MonitorAppServer", &length, nullptr, nullptr));
    EXPECT_EQ(2, length);
    WubCFieldContainer* second = nullptr;
    // Occurrence 1 is the second MonitorAppServer in document order (server2), even though Extra
    // stands between the two occurrences.
    ASSERT_NE(0, wubGetField(root, "MonitorAppServer", 1, nullptr, nullptr, &second));
    EXPECT_EQ(std::vector<std::string>{"@Name"}, fieldNames(second));
    EXPECT_EQ("server2", text(second, "@Name"));

    WubCFieldContainer* first = nullptr;
    ASSERT_NE(0, wubGetField(root, "MonitorAppServer", 0, nullptr, nullptr, &first));
    EXPECT_EQ((std::vector<std::string>{"@Name", "@Exclude", "Inner[1]"}), fieldNames(first));
    WubCFieldContainer* inner = nullptr;
    ASSERT_NE(0, wubGetField(first, "Inner", 0, nullptr, nullptr, &inner));
    EXPECT_EQ("1", text(inner, "@Deep"));
    unsigned long deep = 0;
    // The same attribute text "1" also converts to an unsigned number.
    ASSERT_NE(0, wubGetULong(inner, "@Deep", &deep, nullptr, nullptr));
    EXPECT_EQ(1ul, deep);
}

// Lookups by name go through an index of each element's fields: every field of a wide element,
// attributes and interleaved child tags alike, is found where the document order put it.
TEST(WubParser, EveryFieldOfAWideElementIsFoundByName) {
    // With 2000 attributes, each lookup must be found by name rather than by position. Each value
    // is i*7, so every attribute's expected text differs; for example, a3 holds "21".
    const int attributes = 2000;
    std::string xml = "<r";
    for (int i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i * 7) + "\"";
    xml += ">";
    // The tags interleave as b, c, b, d, c, b, which yields the arrays b[3], c[2] and d[1],
    // ordered by where each tag first appears.
    const char* const tags[] = {"b", "c", "b", "d", "c", "b"};
    for (const char* tag : tags) xml += std::string("<") + tag + "/>";
    xml += "</r>";
    Document doc(xml);
    ASSERT_TRUE(doc.ok) << lastError();
    for (int i = 0; i < attributes; ++i) {
        std::string name = "@a" + std::to_string(i);
        ASSERT_EQ(std::to_string(i * 7), text(doc.handle, name.c_str())) << name;
    }
    for (const auto& [tag, count] : {std::pair<const char*, long>{"b", 3}, {"c", 2}, {"d", 1}}) {
        long length = -1;
        ASSERT_NE(0, wubGetArrayLength(doc.handle, tag, &length, nullptr, nullptr)) << lastError();
        EXPECT_EQ(count, length) << tag;
    }
    // The attributes take indexes 0 to 1999, so index 2000 is the first array, b, and it gathers
    // all three occurrences.
    EXPECT_EQ("b[3]", fieldNames(doc.handle)[attributes]);
}

TEST(WubParser, TextIsReadByLengthNotUpToAZero) {
    // The string is 16 bytes long. The first 10 bytes form a complete document, followed by a zero
    // byte and "<junk". Because the parser honours the given length, the whole string is refused
    // instead of stopping at the zero byte.
    const std::string text("<r a=\"1\"/>\0<junk", 16);
    Document prefix(text.substr(0, 10));
    EXPECT_TRUE(prefix.ok) << lastError();
    Document whole(text);
    EXPECT_FALSE(whole.ok);
}

// Each text is refused: handle untouched, an error text given.
TEST(WubParser, RefusesTextThatIsNotWellFormedOrHasADoctype) {
    // A unique temporary file receives a known value. The external-entity case points at this
    // file, and every error text is then checked to ensure it never contains that value.
    char secretPath[] = "/tmp/zevwubXXXXXX";
    int fd = mkstemp(secretPath);
    ASSERT_GE(fd, 0);
    const std::string secret = "top-secret-value";
    ASSERT_EQ(static_cast<ssize_t>(secret.size()), write(fd, secret.data(), secret.size()));
    close(fd);
    const std::string external = std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://") + secretPath +
                                 "\">]><r a=\"1\">&x;</r>";

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"blank", "   \n"},
        {"not XML", "AgentId=abc\nPort=1\n"},
        {"truncated", "<r AgentId=\"abc\"><MonitorAppServer Name=\"s1\"/>"},
        {"unclosed tag", "<r><a></r>"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"/>"},
        {"two roots", "<r/><s/>"},
        {"undefined entity", "<r a=\"&nbsp;\"/>"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"&e;\"/>"},
        {"entity expansion", "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                             "<r v=\"&b;&b;&b;&b;\"/>"},
        {"external entity", external},
        {"external DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/zev.dtd\"><r/>"},
        {"bare doctype", "<!DOCTYPE r><r/>"},
    };
    for (const auto& [label, xml] : cases) {
        SCOPED_TRACE(label);
        // The handle starts null and must still be null after each refusal.
        WubCFieldContainer* handle = nullptr;
        WUBPARSEOPTIONS options = WubParseOptionsTemplate;
        options.format.optionWord = WUB_FORMAT_XML;
        // The parse function is called directly instead of through Document, so the returned value
        // and the handle can each be checked separately.
        EXPECT_EQ(0, wubParseMessage(nullptr, xml.data(), static_cast<long>(xml.size()), &options,
                                     nullptr, &handle));
        EXPECT_EQ(nullptr, handle);
        std::string error = lastError();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(std::string::npos, error.find(secret));
    }
    // The bare doctype is parsed again here, because its error text must specifically name the
    // document type declaration.
    Document doctype("<!DOCTYPE r><r/>");
    EXPECT_NE(std::string::npos, lastError().find("document type declaration")) << lastError();
    unlink(secretPath);
}

TEST(WubParser, NestingDeeperThanTheLimitIsRefused) {
    std::string deep;
    // Twenty nested e elements make a depth of 20. That depth passes with a limit of 20 and is
    // refused with a limit of 19.
    for (int i = 0; i < 20; ++i) deep += "<e>";
    for (int i = 0; i < 20; ++i) deep += "</e>";
    EXPECT_TRUE(Document(deep, 20).ok);
    EXPECT_FALSE(Document(deep, 19).ok);
    // The temporary Document has already been destroyed by this point, but it closed nothing, so
    // the error from its refused parse is still the last error.
    EXPECT_NE(std::string::npos, lastError().find("nested too deeply"));
}

TEST(WubParser, AccessorsFailCleanlyAndSayWhy) {
    // The attribute value "12x" cannot be read as a number, and the element c has exactly two
    // occurrences.
    Document doc("<r a=\"12x\"><c/><c/></r>");
    ASSERT_TRUE(doc.ok);
    WubCFieldContainer* root = doc.handle;

    // The length is preset to 99 to show that a failed call leaves the output untouched.
    long length = 99;
    EXPECT_EQ(0, wubGetArrayLength(root, "missing", &length, nullptr, nullptr));
    EXPECT_EQ(99, length);
    EXPECT_NE(std::string::npos, lastError().find("missing"));
    // An attribute is not an array, so asking for its array length also fails.
    EXPECT_EQ(0, wubGetArrayLength(root, "@a", &length, nullptr, nullptr));

    WubCFieldContainer* out = nullptr;
    // With two occurrences, only indexes 0 and 1 are valid; 2 is past the end, -1 is refused here,
    // and the output stays null.
    EXPECT_EQ(0, wubGetField(root, "c", 2, nullptr, nullptr, &out));
    EXPECT_EQ(0, wubGetField(root, "c", -1, nullptr, nullptr, &out));
    EXPECT_EQ(nullptr, out);

    // The text pointer is preset so that any write by the failed lookup of the absent @b would
    // show.
    const char* t = "unchanged";
    long len = 0;
    EXPECT_EQ(0, wubGetString(root, "@b", &t, &len, nullptr, nullptr));
    EXPECT_STREQ("unchanged", t);

    unsigned long n = 7;
    // The text "12x" is refused as an unsigned number, and n keeps its preset value of 7.
    EXPECT_EQ(0, wubGetULong(root, "@a", &n, nullptr, nullptr));
    EXPECT_EQ(7ul, n);

    WUBFIELDINFO fi = WubFieldInfoTemplate;
    // The root has just two fields (@a and c[2]), so indexes 2 and -2 both fail, and the name
    // field is left empty.
    EXPECT_EQ(0, wubGetFieldInfo(root, nullptr, 2, nullptr, &fi));
    EXPECT_EQ(0, wubGetFieldInfo(root, nullptr, -2, nullptr, &fi));
    EXPECT_STREQ("", fi.name);

    // Records not filled from their template are refused.
    WUBFIELDINFO blank = {};
    EXPECT_EQ(0, wubGetFieldInfo(root, nullptr, 0, nullptr, &blank));
    WUBMSGINFO blankInfo = {};
    EXPECT_EQ(0, wubGetMessageInfo(root, nullptr, &blankInfo));
    WUBERROR blankError = {};
    EXPECT_EQ(0, wubGetLastError(&blankError));

    // A wrong option word, or a null handle to close.
    WUBPARSEOPTIONS options = WubParseOptionsTemplate;
    WubCFieldContainer* h = nullptr;
    // The options are taken straight from the template without setting the XML format word, so
    // this parse is refused.
    EXPECT_EQ(0, wubParseMessage(nullptr, "<r/>", 4, &options, nullptr, &h));
    EXPECT_EQ(0, wubCloseHandle(&h, nullptr, nullptr));
    // An occurrence is not a document handle.
    WubCFieldContainer* child = nullptr;
    ASSERT_NE(0, wubGetField(root, "c", 0, nullptr, nullptr, &child));
    // A handle obtained through wubGetField names an occurrence inside a document, and closing it
    // is refused.
    EXPECT_EQ(0, wubCloseHandle(&child, nullptr, nullptr));
}

TEST(WubParser, ANameTooLongForTheRecordIsNotDescribed) {
    // The attribute name is longer than the record's name buffer, so describing field 0 fails with
    // an empty name, while the next field, @ok, is still described.
    const std::string longName(WUB_NAME_SIZE + 10, 'n');
    Document doc("<r " + longName + "=\"1\" ok=\"2\"/>");
    ASSERT_TRUE(doc.ok);
    WUBFIELDINFO fi = WubFieldInfoTemplate;
    EXPECT_EQ(0, wubGetFieldInfo(doc.handle, nullptr, 0, nullptr, &fi));
    EXPECT_STREQ("", fi.name);
    EXPECT_STREQ("@ok", info(doc.handle, 1).name);
}

TEST(WubParser, LastErrorIsKeptPerThread) {
    Document bad("<r>");
    ASSERT_FALSE(bad.ok);
    std::string mine = lastError();
    std::string other;
    // The other thread's successful parse reports an empty error text. The main thread still reads
    // its own error after that thread has run, which shows the last error is kept per thread.
    std::thread t([&] {
        Document good("<r/>");
        other = lastError();
    });
    t.join();
    EXPECT_EQ("", other);
    EXPECT_EQ(mine, lastError());
    EXPECT_FALSE(mine.empty());
}

}  // namespace
