/*
 * Holds one command's texts, with null becoming empty. Each SetResults, SetMessage and
 * MarkFinished call is appended to steps_ in call order; repeating a call overwrites its value but
 * adds another step, so Steps shows every call.
 */
#include "platform/framework/VuaxoAutomationCapsule.h"

VuaxoAutomationCapsule::VuaxoAutomationCapsule(const char* command, const char* user,
                                               vuaxo* request, int dataRowNum)
    : command_(command ? command : ""),
      user_(user ? user : ""),
      request_(request),
      dataRowNum_(dataRowNum) {
}

void VuaxoAutomationCapsule::SetResults(long result) {
    result_ = result;
    hasResult_ = true;
    steps_.push_back("SetResults");
}

void VuaxoAutomationCapsule::SetMessage(const char* message) {
    message_ = message ? message : "";
    steps_.push_back("SetMessage");
}

void VuaxoAutomationCapsule::MarkFinished() {
    finished_ = true;
    steps_.push_back("Finished");
}
