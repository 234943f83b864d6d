/*
 * Links elements through pointers stored in the elements themselves, so adding and removing take
 * constant time and allocate nothing. With a single pair of links, an element can be in one list
 * at a time and must be unlinked before it is added again.
 */
#pragma once

// An intrusive doubly linked list. Elements derive from KObjectListable and
// carry their own links; the list never deletes elements by itself.

#include <cstddef>

class KObjectListable {
public:
    KObjectListable() = default;
    // A copy would carry links to neighbours that do not point back at it.
    KObjectListable(const KObjectListable&) = delete;
    KObjectListable& operator=(const KObjectListable&) = delete;
    virtual ~KObjectListable() = default;

    KObjectListable* m_next = nullptr;
    KObjectListable* m_prev = nullptr;
};

template <typename T>
class KList : public KObjectListable {
public:
    int getCount() const { return m_count; }
    T* getFirst() const { return static_cast<T*>(m_first); }
    T* getLast() const { return static_cast<T*>(m_last); }
    static T* getNext(const T* element) { return static_cast<T*>(element->m_next); }
    static T* getPrev(const T* element) { return static_cast<T*>(element->m_prev); }

    void append(T* element)
    {
        element->m_prev = m_last;
        element->m_next = nullptr;
        if (m_last)
            m_last->m_next = element;
        else
            m_first = element;
        m_last = element;
        ++m_count;
    }

    void insertFront(T* element)
    {
        element->m_next = m_first;
        element->m_prev = nullptr;
        if (m_first)
            m_first->m_prev = element;
        else
            m_last = element;
        m_first = element;
        ++m_count;
    }

    // Unlinks an element of this list; the caller keeps ownership.
    void remove(T* element)
    {
        // A null link is taken to mean an end of this list, so passing an unlinked element would
        // clear m_first and m_last.
        KObjectListable* e = element;
        if (e->m_prev)
            e->m_prev->m_next = e->m_next;
        else
            m_first = e->m_next;
        if (e->m_next)
            e->m_next->m_prev = e->m_prev;
        else
            m_last = e->m_prev;
        // When removing during a walk, read the next element before this call.
        e->m_next = e->m_prev = nullptr;
        --m_count;
    }

    // Unlinks and deletes every element.
    void deleteAll()
    {
        // The head is read afresh each pass, and unlinked before deletion because remove() writes
        // to the element.
        while (T* first = getFirst()) {
            remove(first);
            delete first;
        }
    }

private:
    KObjectListable* m_first = nullptr;
    KObjectListable* m_last = nullptr;
    int m_count = 0;
};
