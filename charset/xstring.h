// A growable byte string in which the conversions build their results. It has no destructor on
// purpose: whoever takes the buffer through str() owns it and releases it with free().
#pragma once

#include <climits>
#include <cstring>

class xString {
public:
    xString() = default;
    xString(const xString&) = delete;
    xString& operator=(const xString&) = delete;

    // Makes room for n bytes of content; 0 on success, -1 when memory runs out (nothing changed).
    int reserve(int n) { return m_capacity >= n ? 0 : grow(n); }

    // Appends n bytes of `text` (n -1: up to its NUL); the result of the reservation, and -1 for a
    // length that is negative or would pass INT_MAX. Inline, so that the conversions' short
    // appends become plain stores.
    int append(char const* text, int n)
    {
        if (n == -1) n = static_cast<int>(strlen(text));
        if (n < 0 || n > INT_MAX - m_length) return -1;
        if (reserve(m_length + n) != 0) return -1;
        // Nothing to copy; an empty string may have no buffer to terminate yet.
        if (n == 0) return 0;
        memcpy(m_buffer + m_length, text, static_cast<size_t>(n));
        m_length += n;
        m_buffer[m_length] = '\0';
        return 0;
    }

    int operator+=(char c) { return append(&c, 1); }

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    // The NUL-terminated content; null until the first growth.
    char* str() { return m_buffer; }

private:
    int grow(int n);

    char* m_buffer = nullptr;
    int m_length = 0;    // bytes in use, without the NUL
    int m_capacity = 0;  // bytes usable for content, without the NUL
};
