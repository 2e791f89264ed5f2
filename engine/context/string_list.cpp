// The string lists of string_list.h. Positions past the end are not errors: an insertion there
// appends and a deletion there does nothing, as the engine's callers expect.
#include "engine/context/string_list.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/codepage.h"

namespace {

// A node holding a copy of text (null counts as empty); null when memory runs out.
StringListNode* NewNode(LPCSTR text, StringListNode* next) {
    if (!text) text = "";
    std::size_t size = std::strlen(text) + 1;
    // Both blocks are requested before either is checked; free accepts null, so one failure path
    // covers every case.
    auto* node = static_cast<StringListNode*>(std::malloc(sizeof(StringListNode)));
    char* copy = static_cast<char*>(std::malloc(size));
    if (!node || !copy) {
        std::free(node);
        std::free(copy);
        return nullptr;
    }
    std::memcpy(copy, text, size);
    node->next = next;
    node->text = copy;
    return node;
}

void FreeNode(StringListNode* node) {
    // The text goes first, because its pointer is stored in the node.
    std::free(node->text);
    std::free(node);
}

// Node n-1 for n >= 1, stopping early at the last node.
StringListNode* NodeBefore(StringListNode* list, int n) {
    StringListNode* node = list;
    // In a list a, b, c, n = 2 stops at b, so the caller works between b and c; n = 9 stops at c,
    // whose next is null. The list must not be empty.
    for (int step = 1; step < n && node->next; ++step) node = node->next;
    return node;
}

}  // namespace

int CountStringList(const StringListNode* list) {
    int count = 0;
    for (; list; list = list->next) ++count;
    return count;
}

LPCSTR GetStringListItem(const StringListNode* list, int n) {
    // A negative n would otherwise skip the loop and answer the first item.
    if (n < 0) return nullptr;
    for (; list && n > 0; --n) list = list->next;
    return list ? list->text : nullptr;
}

StringListNode* InsertStringListItem(StringListNode* list, int n, LPCSTR text) {
    // A negative n is treated like 0. Only this path can change the head, so the caller must store
    // the result.
    if (n <= 0 || !list) return PushStringList(list, text);
    StringListNode* before = NodeBefore(list, n);
    // When no node can be made, the links stay untouched.
    if (StringListNode* node = NewNode(text, before->next)) before->next = node;
    return list;
}

StringListNode* DeleteStringListItem(StringListNode* list, int n) {
    if (!list) return nullptr;
    if (n <= 0) {
        // The old head is freed, so the caller must go on with the returned pointer.
        StringListNode* next = list->next;
        FreeNode(list);
        return next;
    }
    StringListNode* before = NodeBefore(list, n);
    // Null when n lies past the end; then nothing is removed.
    if (StringListNode* gone = before->next) {
        before->next = gone->next;
        FreeNode(gone);
    }
    return list;
}

StringListNode* PushStringList(StringListNode* list, LPCSTR text) {
    StringListNode* node = NewNode(text, list);
    // If the copy fails, the old head is returned, so the caller does not lose its list.
    return node ? node : list;
}

StringListNode* AppendStringList(StringListNode* list, LPCSTR text) {
    StringListNode* node = NewNode(text, nullptr);
    if (!node) return list;
    if (!list) return node;
    StringListNode* last = list;
    while (last->next) last = last->next;
    // Finding the end takes a walk over the whole list, unlike PushStringList.
    last->next = node;
    return list;
}

StringListNode* RemoveStringListItem(StringListNode* list, LPCSTR text) {
    if (!text) text = "";
    // link points at the pointer that leads to the current node, first the local head and later a
    // next field, so removing the first node needs no special case.
    StringListNode** link = &list;
    for (StringListNode* node = list; node; link = &node->next, node = node->next) {
        if (lstrcmpi(node->text, text) == 0) {
            *link = node->next;
            FreeNode(node);
            // Leaving at once is required: the loop's step would read the node just freed.
            break;
        }
    }
    return list;
}

StringListNode* CopyStringList(const StringListNode* list) {
    StringListNode* head = nullptr;
    StringListNode** tail = &head;
    for (; list; list = list->next) {
        StringListNode* node = NewNode(list->text, nullptr);
        if (!node) {
            // A partial copy is freed, so the caller gets a full list or null. An empty source
            // gives null as well.
            FreeStringList(head);
            return nullptr;
        }
        *tail = node;
        // tail marks where the next node is hooked in, which keeps the order without walking the
        // copy again.
        tail = &node->next;
    }
    return head;
}

void FreeStringList(StringListNode* list) {
    while (list) {
        StringListNode* next = list->next;
        FreeNode(list);
        list = next;
    }
}
