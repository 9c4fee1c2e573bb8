/*
 * Checks splitting and joining of a comma-separated list whose items may be quoted. A table gives
 * texts and their expected items, then joins are compared literally and fed back to split to get
 * the same list.
 */
#include "platform/CommaText.h"

#include <gtest/gtest.h>

namespace {

struct TSplitCase {
    const char* Text;
    QStringList Items;
};

// Blanks split like commas. An empty field between commas stays an empty item, a doubled quote
// inside quotes is one quote, and an unclosed quote runs to the end.
TEST(CommaText, SplitsAtCommasAndBlanksOutsideQuotes) {
    const TSplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {" a ,  b ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"\"", {""}},
        {"\"/home/u/My Maps/\",/data/", {"/home/u/My Maps/", "/data/"}},
        {"\"a,b\" \"say \"\"hi\"\"\"", {"a,b", "say \"hi\""}},
        {"\"open quote", {"open quote"}},
        {"\"a\"b", {"a", "b"}},
    };
    for (const TSplitCase& c : cases)
        EXPECT_EQ(CommaText::split(QString::fromUtf8(c.Text)), c.Items) << c.Text;
}

TEST(CommaText, JoinQuotesWhatSplitWouldBreakAndRoundTrips) {
    EXPECT_EQ(CommaText::join({"/a/", "/b/"}), "/a/,/b/");
    EXPECT_EQ(CommaText::join({"/My Maps/", "x,y", "say \"hi\"", "tab\there"}),
              "\"/My Maps/\",\"x,y\",\"say \"\"hi\"\"\",\"tab\there\"");
    // A lone empty item is quoted so that splitting gives one empty item, not an empty list.
    EXPECT_EQ(CommaText::join({""}), "\"\"");
    EXPECT_EQ(CommaText::join({}), "");
    const QStringList lists[] = {
        {"/home/u/Documents/", "/media/u/My Disk/Maps/", "/srv/a,b/", "/q\"uote/"},
        {""},
        {"/a/", "", "/b/"},
        {QStringLiteral("/\u00dcber/Stra\u00dfe/")},
    };
    for (const QStringList& list : lists)
        EXPECT_EQ(CommaText::split(CommaText::join(list)), list) << CommaText::join(list).toStdString();
}

} // namespace
