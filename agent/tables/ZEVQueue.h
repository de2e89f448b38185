// A bounded list of fixed-width byte blocks: the trace-records table's working lists (the
// thread names of a trace file, the open entries of a thread). Elements are copied in by
// add, found by a compare function (0 means equal), taken from the front, sorted in place.
//
// Ownership: the list owns every element block. A block is allocated (zero-filled) the
// first time its slot is used and then kept: a block that leaves the list moves to the slot
// just past the new end and is reused by the next add, so what remove and pull return stays
// valid until the next add, initialize or the list's end. Nothing grows: the capacity is
// fixed when the list is made; add on a full list drops the element without a word (test
// full() where that must be reported). remove on an empty list returns a zero-filled block
// of the list's own. A block that cannot be allocated makes add drop the element.
//
// Threads: no lock. A list belongs to one request; sort keeps its compare function in the
// list, not in a process-wide value, so lists of two requests sort at the same time.
#pragma once

class ZEVQueue {
public:
    typedef int (*CompareElement)(const void* key, const void* element);
    typedef void (*PrintElement)(const void* element);

    ZEVQueue(const int capacity, const unsigned width);
    ~ZEVQueue();
    ZEVQueue(const ZEVQueue&) = delete;
    ZEVQueue& operator=(const ZEVQueue&) = delete;

    int size() const { return static_cast<int>(end - slots); }
    unsigned width() const { return elementWidth; }
    bool full() const { return size() >= capacity; }
    bool empty() const { return size() < 1; }

    // Releases every element block; the list is empty.
    void initialize();
    void add(const void* element);
    void* remove();
    void* pull(const void* key);
    void* search(const void* key) const;
    // The element at a place (0 first), or null beyond the end.
    void* at(int place) const { return place >= 0 && place < size() ? slots[place] : nullptr; }
    void setCompareElement(CompareElement compare) { compareElement = compare; }
    void setPrintElement(PrintElement print) { printElement = print; }
    void sort();
    void print() const;

private:
    // Takes the element at a place out; its block goes just past the new end.
    void* takeOut(int place);

    void* emptyElement;
    void** slots;
    void** end;
    int capacity;
    unsigned elementWidth;
    CompareElement compareElement = nullptr;
    PrintElement printElement = nullptr;
};
