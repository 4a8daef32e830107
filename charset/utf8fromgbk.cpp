/*
 * Converts GBK text through str2utf8 and keeps a copy; the C buffer is released with free(), even
 * if assign throws.
 */
#include "charset/utf8fromgbk.h"

#include "charset/charset.h"

#include <cstdlib>
#include <cstring>
#include <memory>

Utf8FromGbk::Utf8FromGbk(const char* gbk)
{
    if (!gbk) return;
    int length = static_cast<int>(std::strlen(gbk));
    const std::unique_ptr<char, decltype(&std::free)> utf8(str2utf8(gbk, &length, CP_GBK), &std::free);
    if (utf8) m_text.assign(utf8.get(), static_cast<size_t>(length));
}
