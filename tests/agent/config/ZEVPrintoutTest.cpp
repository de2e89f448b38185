// The printout of every parameter, against golden texts.
#include "ZEVConfigTestSupport.h"

#include "platform/services/TAV6.h"

namespace {

using PrintoutTest = ConfigTest;

std::string golden(const char* name) { return readWholeFile(std::string(ZEV_CONFIG_GOLDEN_DIR) + "/" + name); }

// The printout is one trace record; the trace drops its final line end.
std::string printedRecord(const TAV6_Capture& capture) {
    std::string found;
    int records = 0;
    for (const TAV6_CapturedLine& line : capture.lines()) {
        if (line.text.rfind("ZEVAgent configuration parameters:\n", 0) == 0) {
            found = line.text + "\n";
            ++records;
        }
    }
    EXPECT_EQ(1, records);
    return found;
}

TEST_F(PrintoutTest, TheDemoFilePrintsAsTheGoldenText) {
    ScopedEnv logPath("VUAXO_LOG_PATH", "/var/log/zev");
    TAV6_Capture capture;
    auto store = readPath(ZEV_DEMO_PARM_FILE);
    EXPECT_EQ(golden("demo-printout.txt"), printedRecord(capture));
    EXPECT_EQ(golden("demo-printout.txt"), store->printText());
}

TEST_F(PrintoutTest, BuiltInDefaultsPrintAsTheGoldenText) {
    ScopedEnv logPath("VUAXO_LOG_PATH", nullptr);
    TAV6_Capture capture;
    auto store = readPath(folder() + "/missing.xml");
    EXPECT_EQ(golden("defaults-printout.txt"), printedRecord(capture));
}

// A file the parser rejects prints the built-in defaults, once, under the flow trace flag
// (without it the failed start shows only its reason).
TEST_F(PrintoutTest, AnUnparsableFilePrintsTheDefaults) {
    ScopedEnv logPath("VUAXO_LOG_PATH", nullptr);
    TAV6_SetFlags("ZEVCCONF", 0x81);
    TAV6_Capture capture;
    auto store = readXml("<r");
    TAV6_SetFlags("ZEVCCONF", 0x80);
    EXPECT_EQ(golden("defaults-printout.txt"), printedRecord(capture));
}

TEST_F(PrintoutTest, SpecialLinesFollowTheirValues) {
    ScopedEnv logPath("VUAXO_LOG_PATH", nullptr);
    const std::string longOptions(600, 'o');
    auto store = readXml("<r SOAPClientProps=\"soap.client.props\" JVMExtraOptions=\"" + longOptions +
                         "\" LockAnalysisLevel=\"High\" CollectHistorical=\" pmi,wa \">"
                         "<MonitorAppServer Name=\"s\" TakeActionAuthUsers=\"a,,b\"/></r>");
    std::string text = store->printText();
    EXPECT_NE(std::string::npos, text.find("        SoapClientProps File Name......... soap.client.props\n"));
    // Never cut short, however long the value.
    EXPECT_NE(std::string::npos, text.find("        JVM Extra Options................. " + longOptions + "\n"));
    EXPECT_EQ(2u, [&] {
        std::size_t n = 0;
        for (std::size_t at = text.find("Lock Analysis Collection Level.... High\n"); at != std::string::npos;
             at = text.find("Lock Analysis Collection Level.... High\n", at + 1))
            ++n;
        return n;
    }());
    EXPECT_NE(std::string::npos, text.find("        Historical Collection  ........... " " pmi,wa " "\n"));
    EXPECT_NE(std::string::npos, text.find("        Take Action Authorized Users ..... a,,b\n"));

    // A level outside the three names prints as its number.
    ZEVAppServerConfigParms* set = store->getAppServerConfigParms("s");
    set->setMonitorAccessCollectionLevel(7);
    EXPECT_NE(std::string::npos, store->printText().find("        Lock Analysis Collection Level.... 7\n"));
}

// A password given in the JVM options reaches the JVM but never the trace: not the printout,
// not the dumps of the file or of its fields, whatever the trace flags.
TEST_F(PrintoutTest, PasswordsInOptionsNeverReachTheTrace) {
    TAV6_SetFlags("ZEVCXMLP", 0x81);
    TAV6_SetFlags("ZEVCCONF", 0x81);
    TAV6_Capture capture;
    auto store = readXml("<r JVMExtraOptions=\"-Xmx1g -Dcom.acme.db.Password=s3cret -Dpw=plain -DPASSWORD= -Dz=1\"/>");
    TAV6_SetFlags("ZEVCXMLP", 0x80);
    TAV6_SetFlags("ZEVCCONF", 0x80);
    EXPECT_STREQ("-Xmx1g -Dcom.acme.db.Password=s3cret -Dpw=plain -DPASSWORD= -Dz=1",
                 store->getAgentConfigParms()->getJVMExtraOptions());
    EXPECT_EQ(0u, capture.count("s3cret"));
    EXPECT_EQ(1u, capture.count("JVM Extra Options................. "
                                "-Xmx1g -Dcom.acme.db.Password=******** -Dpw=plain -DPASSWORD=******** -Dz=1\n"));
    EXPECT_EQ(1u, capture.count("XML to parse is not shown: it holds a password"));
    // Files without one are dumped under the flow flag.
    TAV6_SetFlags("ZEVCXMLP", 0x81);
    TAV6_Capture again;
    readXml("<r AgentId=\"visible\"/>");
    TAV6_SetFlags("ZEVCXMLP", 0x80);
    EXPECT_EQ(1u, again.count("XML to parse"));
    EXPECT_EQ(1u, again.count("Field @AgentId value follows:"));
}

}  // namespace
