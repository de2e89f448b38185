// The agent's numbered-message log. Each message number has a row in the static message
// table (severity, number and kinds of parameters); the text comes from the message
// catalogue "ZEVMSGS" in the directory named by ZEV_MSG_PATH (beside the executable when
// that is unset or empty). A logged message becomes one trace line "<time> <text>",
// attributed to the caller's place in the source, and one product event.
//
// The log keeps no state that changes after construction: any thread may log at any time.
#pragma once

#include "agent/runtime/ZEV_Log.h"

#include <string>

class ZEVException;

// One row of the message table.
struct ZEVMsgTableEntry {
    int msgNumber;
    int severity;       // 0 I, 1 W, 2 E, 3 S
    int numParms;       // 0 to 10
    int parmTypes[10];  // 0 text, 1 "%i", 2 "%X"
};

class ZEV_Agent_Log : public ZEV_Log {
public:
    // Parameter kinds of a row.
    enum { ParmString = 0, ParmInt = 1, ParmHex = 2 };

    ZEV_Agent_Log();
    ~ZEV_Agent_Log();

    using ZEV_Log::SendMessage;
    void SendMessage(const char* file, const char* function, const int line, int messageNumber,
                     va_list& args, int errorFlag) const override;
    void LogMessage(const char* file, const char* function, const int line, int messageNumber,
                    ...) const override;
    void LogError(const char* file, const char* function, const int line, int messageNumber,
                  ...) const override;

    // Logs the message with parameters given as texts, each converted to the kind its row
    // asks (a number is read from the text, 0 when it holds none); for messages whose
    // parameters come from outside, such as the Java client's. Answers 0, or 1 without
    // effect when the table has no row for the number.
    int SendMessageTexts(const char* file, const char* function, const int line, int messageNumber,
                         const char* const* texts, int count, int errorFlag) const;

    // The most characters (bytes) of a message's text; a longer one is cut between characters.
    static const int TextCapacity = 256;

    // Parameter `which` of message `messageNumber` (the others given in `parms`, texts) with its
    // part [begin, end), taken from outside (a path, what a program said), shortened as
    // ZEVTextCut::shortened does, as far as needed for the whole text, as the catalogue
    // formats it, to fit TextCapacity; unchanged when it fits or the part is empty. The rest of
    // the message, its own words, is kept whole.
    static std::string fitted(int messageNumber, const std::string* parms, int which, std::size_t begin,
                              std::size_t end);

    // The row of a message number, or null.
    static const ZEVMsgTableEntry* findMessage(int messageNumber);
    // "ZEV%04i%s" with the number and the row's severity letter; `buffer` holds 16 bytes.
    static void buildIdentifier(const ZEVMsgTableEntry& row, char* buffer);

    static const ZEVMsgTableEntry ZEVMsgTable[];
    static const int AgentMessageTableSize;

private:
    // Formats the row's message from its parameter texts and sends it.
    void emit(const char* file, const char* function, const int line, const ZEVMsgTableEntry& row,
              const std::string* parms) const;

    unsigned char catalogHandle[8];
    int catalogOpened;
};
