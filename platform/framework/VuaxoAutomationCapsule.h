#pragma once
#include <string>
#include <vector>

class vuaxo;

// One Take Action command on its way to the product's command callback: the command text,
// the issuing user, the request that carries it and the data row it was issued against.
// The callback answers with SetResults and SetMessage and completes it through the
// request's FinishedAutomationCommand.
class VuaxoAutomationCapsule {
public:
    VuaxoAutomationCapsule(const char* command, const char* user, vuaxo* request,
                           int dataRowNum);

    char* Command() { return &command_[0]; }
    char* User() { return &user_[0]; }
    vuaxo* Request() const { return request_; }
    int DataRowNum() const { return dataRowNum_; }
    void SetResults(long result);
    void SetMessage(const char* message);

    // The framework's side.
    long Results() const { return result_; }
    bool HasResults() const { return hasResult_; }
    const std::string& Message() const { return message_; }
    bool Finished() const { return finished_; }
    void MarkFinished();
    // "SetResults", "SetMessage" and "Finished" in the order the product called them, each
    // time it did: a command is complete once, after its result and message.
    const std::vector<std::string>& Steps() const { return steps_; }

private:
    std::string command_;
    std::string user_;
    vuaxo* request_;
    int dataRowNum_;
    long result_ = 0;
    bool hasResult_ = false;
    std::string message_;
    bool finished_ = false;
    std::vector<std::string> steps_;
};
