#include "charset/xstring.h"

#include "platform/check.h"

#include <climits>
#include <cstdlib>
#include <cstring>

static const char s_checkSource[] = "xstring";

int xString::reserve(int n)
{
    if (m_capacity >= n) return 0;
    long long wanted = n;
    // Past small strings, grow by half again so that repeated appends stay amortised.
    if (wanted > 32) wanted = wanted * 3 / 2;
    long long size = (wanted + 8) & ~7LL;  // the smallest multiple of 8 above the request
    if (size > INT_MAX) return -1;
    char* grown = static_cast<char*>(realloc(m_buffer, static_cast<size_t>(size)));
    if (!grown) return -1;
    m_buffer = grown;
    m_capacity = static_cast<int>(size) - 1;
    m_buffer[m_length] = '\0';
    return 0;
}

int xString::append(char const* text, int n)
{
    if (n == -1) n = static_cast<int>(strlen(text));
    KIOSKER_CHECK(n >= 0);
    if (n > INT_MAX - m_length) return -1;
    if (reserve(m_length + n) != 0) return -1;
    // Nothing to copy; an empty string may have no buffer to terminate yet.
    if (n == 0) return 0;
    memcpy(m_buffer + m_length, text, static_cast<size_t>(n));
    m_length += n;
    m_buffer[m_length] = '\0';
    return 0;
}

int xString::operator+=(char c)
{
    if (reserve(m_length + 1) != 0) return -1;
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return 0;
}
