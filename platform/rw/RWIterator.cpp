#include "platform/rw/RWIterator.h"

RWIterator::~RWIterator() = default;
