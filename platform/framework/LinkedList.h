#pragma once
#include <cstddef>

// A small doubly linked list of untyped items, in insertion order. Not locked: its owner
// guards it.
class LinkedList {
public:
    struct Node {
        Node* prev;
        Node* next;
        void* item;
    };

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { Clear(); }

    void Append(void* item) {
        Node* node = new Node{tail_, nullptr, item};
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        ++count_;
    }
    // Removes the first node holding item; false when absent.
    bool Remove(void* item) {
        for (Node* n = head_; n; n = n->next) {
            if (n->item != item)
                continue;
            (n->prev ? n->prev->next : head_) = n->next;
            (n->next ? n->next->prev : tail_) = n->prev;
            delete n;
            --count_;
            return true;
        }
        return false;
    }
    void Clear() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            delete n;
        }
        tail_ = nullptr;
        count_ = 0;
    }
    std::size_t Count() const { return count_; }
    const Node* Head() const { return head_; }

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::size_t count_ = 0;
};

// Walks a LinkedList from its first item; Next() gives null at the end.
class LinkedListIter {
public:
    explicit LinkedListIter(const LinkedList& list) : list_(list), next_(list.Head()) {}
    void* Next() {
        if (!next_)
            return nullptr;
        void* item = next_->item;
        next_ = next_->next;
        return item;
    }
    void Reset() { next_ = list_.Head(); }

private:
    const LinkedList& list_;
    const LinkedList::Node* next_;
};
