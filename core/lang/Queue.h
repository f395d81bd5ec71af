#pragma once

#include <utility>

#include "core/Exception.h"

namespace qk::core {

// Linked FIFO: push appends at the tail, pop takes from the head. Owns its
// values; copies are deep, moves exchange. Not thread-safe (AtomicQueue is the
// one shared between threads).
template <typename T> class Queue {
public:
    Queue() noexcept = default;
    // Delegates, so a value copy that throws still frees the nodes so far.
    Queue(const Queue& other) : Queue() {
        for (Node* node = other.m_head; node != nullptr; node = node->next) {
            push(node->value);
        }
    }
    Queue(Queue&& other) noexcept { swap(other); }
    ~Queue() { clear(); }
    Queue& operator=(const Queue& other) {
        if (this != &other) {
            Queue copy(other);
            swap(copy);
        }
        return *this;
    }
    Queue& operator=(Queue&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(Queue& other) noexcept {
        std::swap(m_tail, other.m_tail);
        std::swap(m_head, other.m_head);
        std::swap(m_count, other.m_count);
    }

    void push(const T& value) { _link(new Node{nullptr, value}); }
    void push(T&& value) { _link(new Node{nullptr, std::move(value)}); }

    // The head value; an empty queue throws OutOfRangeException(0, 0).
    T& front() {
        if (m_head == nullptr) {
            throw OutOfRangeException(0, 0);
        }
        return m_head->value;
    }
    const T& front() const {
        if (m_head == nullptr) {
            throw OutOfRangeException(0, 0);
        }
        return m_head->value;
    }

    // Moves the head value into *pvalue; false (and *pvalue untouched) when
    // the queue is empty.
    bool pop(T* pvalue) {
        if (m_head == nullptr) {
            return false;
        }
        *pvalue = std::move(m_head->value);
        _unlinkHead();
        return true;
    }
    // Drops the head value; nothing on an empty queue.
    void pop() {
        if (m_head != nullptr) {
            _unlinkHead();
        }
    }

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear() {
        while (m_head != nullptr) {
            _unlinkHead();
        }
    }

private:
    struct Node {
        Node* next;
        T value;
    };

    void _link(Node* node) {
        if (m_tail == nullptr) {
            m_head = node;
        } else {
            m_tail->next = node;
        }
        m_tail = node;
        ++m_count;
    }
    void _unlinkHead() {
        Node* node = m_head;
        m_head = node->next;
        if (m_head == nullptr) {
            m_tail = nullptr;
        }
        --m_count;
        delete node;
    }

    Node* m_tail = nullptr;
    Node* m_head = nullptr;
    int m_count = 0;
};

} // namespace qk::core
