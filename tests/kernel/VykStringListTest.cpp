/*
 * Checks a list of texts, each with an integer reference, that can be set from and written to one
 * text with tildes between the items. Items and Text turn a list into plain strings, so that each
 * case compares the whole content and not single entries. The tests cover the text form, indexes
 * out of range, copying and searching.
 */
#include "vyksdk/kernel/VykStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_string_list_test {

std::vector<std::string> Items(const VykStringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetStringAt(i));
    return items;
}

std::string Text(const VykStringList& list)
{
    VykString out;
    list.GetText(out);
    return out.Buffer();
}

TEST(StringList, SplitsAndJoinsItsTildeTextForm)
{
    struct Case { const char* text; std::vector<std::string> items; const char* joined; int lastIndex; };
    // A tilde ends an item, so one at the very end adds no empty item: "a~b~" gives two items and
    // joins back as "a~b", and "~" gives one empty item that joins to an empty text. lastIndex is
    // what SetText returns, which is 0 for an empty list as well as for a single item.
    const Case cases[] = {
        {"", {}, "", 0},
        {nullptr, {}, "", 0},
        {"one", {"one"}, "one", 0},
        {"a~b", {"a", "b"}, "a~b", 1},
        {"a~~b", {"a", "", "b"}, "a~~b", 2},
        {"a~b~", {"a", "b"}, "a~b", 1},
        {"~a", {"", "a"}, "~a", 1},
        {"~", {""}, "", 0},
        {"~~", {"", ""}, "~", 1},
    };
    for (const Case& c : cases) {
        VykStringList list;
        // The leftover item shows that SetText replaces the content, even for an empty or null
        // text.
        list.Add("stale");
        const int last = list.SetText(c.text);
        const char* shown = c.text ? c.text : "(null)";
        EXPECT_EQ(Items(list), c.items) << shown;
        EXPECT_EQ(Text(list), c.joined) << shown;
        EXPECT_EQ(last, c.lastIndex) << shown;
    }
}

TEST(StringList, GetTextAppendsToWhatIsThere)
{
    VykStringList list;
    VykString out("x:");
    list.GetText(out);
    EXPECT_STREQ(out, "x:");
    list.Add("only");
    list.GetText(out);
    EXPECT_STREQ(out, "x:only");
}

TEST(StringList, ChecksEveryIndex)
{
    VykStringList list;
    list.SetText("a~b");
    EXPECT_EQ(list.InsertAt(10, "end"), 2) << "past the end appends";
    // An insert moves a bad index to the nearest end, while the calls below refuse one and change
    // nothing.
    EXPECT_EQ(list.InsertAt(-3, "front"), 0);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"front", "a", "b", "end"}));

    EXPECT_FALSE(list.SetStringAt(4, "x")) << "index equal to the count";
    EXPECT_FALSE(list.SetStringAt(-1, "x"));
    EXPECT_TRUE(list.SetStringAt(3, "last"));
    EXPECT_FALSE(list.RemoveAt(4));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "last"}));
    EXPECT_EQ(list.GetStringAt(3), nullptr);
    EXPECT_EQ(list.GetReferenceAt(-1), 0);
}

TEST(StringList, CopiesKeepTextsAndReferences)
{
    VykStringList list;
    list.Add("a", 11);
    list.Add("b", 22);
    VykStringList copy(list);
    VykStringList assigned;
    assigned.Add("old");
    assigned = list;
    // Self-assignment must keep the items and their references.
    assigned = assigned;
    for (const VykStringList* other : {&copy, &assigned}) {
        EXPECT_EQ(Items(*other), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(other->GetReferenceAt(1), 22);
    }
    list.SetStringAt(0, "changed");
    EXPECT_STREQ(copy.GetStringAt(0), "a");
    EXPECT_EQ(copy.Find("b"), 1);
    // The search is case-sensitive and gives -1 when nothing matches.
    EXPECT_EQ(copy.Find("B"), -1);
    EXPECT_EQ(copy.FindReference(11), 0);
    copy.Clear();
    EXPECT_EQ(copy.GetCount(), 0);
}

} // namespace vyk_string_list_test
