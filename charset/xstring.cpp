#include "charset/xstring.h"

#include <cstdlib>

int xString::grow(int n)
{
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
