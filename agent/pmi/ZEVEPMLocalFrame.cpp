/*
 * Pushes a JNI local frame on construction and pops it on destruction only if the push worked,
 * clearing the pending exception a failed push leaves.
 */
#include "agent/pmi/ZEVEPMLocalFrame.h"

#include "agent/pmi/ZEVEPMDataCollector.h"

ZEVEPMLocalFrame::ZEVEPMLocalFrame(JNIEnv* jni, int capacity) : env(jni), pushed(jni->PushLocalFrame(capacity) == 0) {
    if (!pushed) env->ExceptionClear();
}

ZEVEPMLocalFrame::~ZEVEPMLocalFrame() {
    if (pushed) env->PopLocalFrame(nullptr);
}

void ZEVEPMLocalFrame::require() const {
    if (!pushed) ZEVEPMDataCollector::raiseJavaFailure(ZEVReturnCode::UnableCollectPMIDataPushLocalFrameError);
}
