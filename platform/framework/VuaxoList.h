#pragma once
#include "platform/framework/LinkedList.h"

class vuaxo;
class TableManager;

// The open requests of one table, in the order they were opened.
class VuaxoList : public LinkedList {};

// Walks a table's open requests. The walker holds the table manager's lock.
class VuaxoListIter : public LinkedListIter {
public:
    explicit VuaxoListIter(const VuaxoList& list) : LinkedListIter(list) {}
    explicit VuaxoListIter(TableManager* manager);
    vuaxo* Next() { return static_cast<vuaxo*>(LinkedListIter::Next()); }
};
