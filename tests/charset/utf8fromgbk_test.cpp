#include "charset/utf8fromgbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf8FromGbk, ConvertsAndTurnsWhatGbkCannotSayIntoQuestionMarks)
{
    struct Case {
        const char* name;
        const char* gbk;
        const char* utf8;
    } cases[] = {
        {"Chinese", "\xB3\xC9\xB9\xA6", "成功"},
        {"ASCII around Chinese", "OK\xCA\xC7?", "OK是?"},
        {"a pair without a mapping", "a\xFF\xFF" "b", "a?b"},
        {"a lead byte at the end", "ab\xB3", "ab?"},
        {"empty", "", ""},
        {"null", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8FromGbk text(c.gbk);
        EXPECT_STREQ(text.c_str(), c.utf8);
        EXPECT_EQ(text.empty(), *c.utf8 == '\0');
    }
}

namespace {
struct Control {
    void setText(const char* text, bool redraw) { calls.push_back({text, redraw}); }
    std::vector<std::pair<std::string, bool>> calls;
};
}  // namespace

TEST(SetGbkText, GivesTheControlTheUtf8TextAndLeavesItAloneForNoText)
{
    Control control;
    setGbkText(control, "\xCA\xC7", true);
    setGbkText(control, "", true);
    setGbkText(control, nullptr, false);
    setGbkText(control, "OK", false);
    const std::vector<std::pair<std::string, bool>> expected = {{"是", true}, {"OK", false}};
    EXPECT_EQ(control.calls, expected);
}
