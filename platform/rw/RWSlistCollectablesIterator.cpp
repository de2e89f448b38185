/*
 * Only the destructor is defined here; iteration comes from RWCollectableListIterator.
 */
#include "platform/rw/RWSlistCollectablesIterator.h"

RWSlistCollectablesIterator::~RWSlistCollectablesIterator() = default;
