// Tests of the engine's string lists: insertion and deletion by position (past the end
// included), the stack and queue forms, removal by text without case, copying and freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/context/string_list.h"

namespace {

// The tests build a short list, apply one list function and flatten the result into a vector, so
// that order, length and text are checked in a single comparison. The functions that change a list
// take its head and return the head to use from then on, which is why each test carries on with
// the returned pointer and ends by freeing from it. A null pointer stands for the empty list
// throughout, and flattening it gives an empty vector.
std::vector<std::string> Texts(const StringListNode* list) {
    std::vector<std::string> texts;
    for (; list; list = list->next) texts.emplace_back(list->text);
    return texts;
}

using Strings = std::vector<std::string>;

// Starts from null and keeps the head each append returns, so an empty vector yields null and the
// `{}` rows of the tables run on an empty list.
StringListNode* Build(const Strings& texts) {
    StringListNode* list = nullptr;
    for (const std::string& t : texts) list = AppendStringList(list, t.c_str());
    return list;
}

TEST(StringList, PushBuildsAtTheFrontAndAppendAtTheEnd) {
    StringListNode* stack = nullptr;
    for (const char* t : {"a", "b", "c"}) stack = PushStringList(stack, t);
    EXPECT_EQ(Texts(stack), (Strings{"c", "b", "a"}));
    StringListNode* queue = nullptr;
    for (const char* t : {"a", "b", "c"}) queue = AppendStringList(queue, t);
    EXPECT_EQ(Texts(queue), (Strings{"a", "b", "c"}));
    EXPECT_EQ(CountStringList(queue), 3);
    EXPECT_EQ(CountStringList(nullptr), 0);
    FreeStringList(stack);
    FreeStringList(queue);
}

TEST(StringList, NodesOwnCopiesOfTheirTexts) {
    char text[] = "original";
    StringListNode* list = PushStringList(nullptr, text);
    // The new text has eight characters like the old one, so with its terminator it exactly fills
    // the nine-byte array.
    std::strcpy(text, "changed!");
    EXPECT_STREQ(GetStringListItem(list, 0), "original");
    // Compares addresses, not characters: the node must not point into the caller's buffer.
    EXPECT_NE(GetStringListItem(list, 0), text);
    FreeStringList(list);
}

TEST(StringList, GetItemByPosition) {
    StringListNode* list = Build({"a", "b", "c"});
    EXPECT_STREQ(GetStringListItem(list, 0), "a");
    EXPECT_STREQ(GetStringListItem(list, 2), "c");
    EXPECT_EQ(GetStringListItem(list, 3), nullptr);
    EXPECT_EQ(GetStringListItem(list, -1), nullptr);
    EXPECT_EQ(GetStringListItem(nullptr, 0), nullptr);
    FreeStringList(list);
}

// Positions count from zero and name the place the new item takes: with three items, 1 puts it
// between "a" and "b", while 3 and 10 both put it last.
TEST(StringList, InsertByPosition) {
    struct {
        Strings list;
        int n;
        Strings result;
    } cases[] = {
        {{"a", "b", "c"}, 0, {"new", "a", "b", "c"}},
        {{"a", "b", "c"}, 1, {"a", "new", "b", "c"}},
        {{"a", "b", "c"}, 2, {"a", "b", "new", "c"}},
        {{"a", "b", "c"}, 3, {"a", "b", "c", "new"}},
        {{"a", "b", "c"}, 10, {"a", "b", "c", "new"}},  // past the end: appended
        {{}, 5, {"new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The returned head has to be kept, because at position 0, or in an empty list, the new
        // node is the head.
        StringListNode* list = InsertStringListItem(Build(c.list), c.n, "new");
        EXPECT_EQ(Texts(list), c.result);
        FreeStringList(list);
    }
}

TEST(StringList, DeleteByPosition) {
    struct {
        Strings list;
        int n;
        Strings result;
    } cases[] = {
        {{"a", "b", "c"}, 0, {"b", "c"}},
        {{"a", "b", "c"}, 1, {"a", "c"}},
        {{"a", "b", "c"}, 2, {"a", "b"}},
        {{"a", "b", "c"}, 3, {"a", "b", "c"}},
        {{"a", "b", "c"}, 5, {"a", "b", "c"}},  // past the end: unchanged
        {{"a"}, 0, {}},
        {{}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        StringListNode* list = DeleteStringListItem(Build(c.list), c.n);
        EXPECT_EQ(Texts(list), c.result);
        // In the last two rows the expected result is empty, so this call receives null.
        FreeStringList(list);
    }
}

TEST(StringList, DeleteHeadReturnsTheSecondNode) {
    StringListNode* list = Build({"a", "b", "c"});
    // Fetched before the deletion, because the old head must not be read after it.
    StringListNode* second = list->next;
    EXPECT_EQ(DeleteStringListItem(list, 0), second);
    FreeStringList(second);
}

TEST(StringList, RemoveTakesTheFirstMatchWithoutCase) {
    struct {
        Strings list;
        const char* text;
        Strings result;
    } cases[] = {
        {{"Node", "other", "NODE"}, "node", {"other", "NODE"}},
        {{"a", "Twice", "b", "twice"}, "TWICE", {"a", "b", "twice"}},
        {{"a", "b"}, "c", {"a", "b"}},
        {{"a", "b"}, "", {"a", "b"}},
        {{"a", "b"}, "B", {"a"}},
        {{}, "a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Only one node goes per call: removing "node" from "Node", "other", "NODE" leaves the
        // later "NODE" in place. A text that matches nothing, the empty one included, leaves the
        // list as it was.
        StringListNode* list = RemoveStringListItem(Build(c.list), c.text);
        EXPECT_EQ(Texts(list), c.result);
        FreeStringList(list);
    }
}

TEST(StringList, CopyIsIndependentAndInOrder) {
    StringListNode* list = Build({"a", "b", "c"});
    StringListNode* copy = CopyStringList(list);
    // Shortens the original to "a", "c"; a copy that shared its nodes would lose "b" too.
    list = DeleteStringListItem(list, 1);
    EXPECT_EQ(Texts(copy), (Strings{"a", "b", "c"}));
    // Both heads still read "a", so this can hold only if the two texts lie at different
    // addresses.
    EXPECT_NE(copy->text, list->text);
    EXPECT_EQ(CopyStringList(nullptr), nullptr);
    FreeStringList(list);
    FreeStringList(copy);
}

}  // namespace
