// The build turns sample_texts.txt (UTF-8) into GBK constants; they must hold exactly the GBK bytes
// of the written text and convert back to it.
#include "charset_tests/sample_texts.h"

#include "charset/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(GbkTexts, ConstantsHoldTheGbkOfTheWrittenText)
{
    struct Case {
        std::string gbk;
        const char* utf8;
        const char* expectedGbk;  // null: not checked byte for byte
    } cases[] = {
        {std::string(TXT_VERDICT_PASS, sizeof TXT_VERDICT_PASS - 1), "全部测试通过！", nullptr},
        {std::string(TXT_CONFIRM, sizeof TXT_CONFIRM - 1), "请确定此功能是否OK?", nullptr},
        {std::string(TXT_HEX_DIGIT_AFTER_PAIR, sizeof TXT_HEX_DIGIT_AFTER_PAIR - 1), "是a1", "\xCA\xC7" "a1"},
        {std::string(TXT_ESCAPES, sizeof TXT_ESCAPES - 1), "\"引号\"\t\\\n", nullptr},
        {std::string(TXT_QUESTIONS, sizeof TXT_QUESTIONS - 1), "?\?!", "?\?!"},
        {std::string(TXT_EMPTY, sizeof TXT_EMPTY - 1), "", ""},
        {std::string(TXT_SPACED, sizeof TXT_SPACED - 1), "  前后空格  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        if (c.expectedGbk) {
            EXPECT_EQ(c.gbk, c.expectedGbk);
        }
        char* gbk = utf82str(c.utf8, CP_GBK);
        EXPECT_EQ(c.gbk, gbk);
        free(gbk);
        int len = static_cast<int>(c.gbk.size());
        char* utf8 = str2utf8(c.gbk.c_str(), &len, CP_GBK);
        EXPECT_EQ(std::string(utf8 ? utf8 : ""), c.utf8);
        free(utf8);
    }
}
