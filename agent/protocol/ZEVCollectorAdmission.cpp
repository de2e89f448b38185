/*
 * Holds only the out-of-line definition of the interface's virtual destructor.
 */
#include "agent/protocol/ZEVCollectorAdmission.h"

ZEVCollectorAdmission::~ZEVCollectorAdmission() = default;
