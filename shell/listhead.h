// An intrusive, circular, doubly linked list. The links (a list_head) lie at byte `Offset` of each
// record; the list owns nothing. An empty list's head points to itself; an unlinked record's links
// point to the record itself.
#pragma once

#include <cstddef>

struct list_head {
    list_head* next;
    list_head* prev;
};

template <class T, unsigned Offset>
class ListHead {
public:
    ListHead() { m_head.next = m_head.prev = &m_head; }
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;

    bool empty() const { return m_head.next == &m_head; }

    // Links the record right after the head.
    void push_front(T& item)
    {
        list_head* node = links(item);
        node->next = m_head.next;
        node->prev = &m_head;
        m_head.next->prev = node;
        m_head.next = node;
    }

    void remove(T& item)
    {
        list_head* node = links(item);
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->next = node->prev = node;
    }

    // Calls fn(record) from the front; the next node is taken before each call, so that fn may
    // remove the record it was given.
    template <class Fn>
    void forEach(Fn fn)
    {
        for (list_head* node = m_head.next; node != &m_head;) {
            list_head* next = node->next;
            fn(*record(node));
            node = next;
        }
    }

private:
    static list_head* links(T& item) { return reinterpret_cast<list_head*>(reinterpret_cast<char*>(&item) + Offset); }
    static T* record(list_head* node) { return reinterpret_cast<T*>(reinterpret_cast<char*>(node) - Offset); }

    list_head m_head;
};
