// A growable byte string in which the conversions build their results. It has no destructor on
// purpose: whoever takes the buffer through str() owns it and releases it with free().
#pragma once

class xString {
public:
    xString() = default;
    xString(const xString&) = delete;
    xString& operator=(const xString&) = delete;

    // Makes room for n bytes of content; 0 on success, -1 when memory runs out (nothing changed).
    int reserve(int n);
    // Appends n bytes of `text` (n -1: up to its NUL); the result of the reservation.
    int append(char const* text, int n);
    int operator+=(char c);

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    // The NUL-terminated content; null until the first growth.
    char* str() { return m_buffer; }

private:
    char* m_buffer = nullptr;
    int m_length = 0;    // bytes in use, without the NUL
    int m_capacity = 0;  // bytes usable for content, without the NUL
};
