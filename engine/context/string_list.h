// The rule engine's singly linked string lists (node-name lists, enclosing-node lists, rule lists
// of names). A list is a pointer to its first node, null when empty; every node owns a private
// copy of its text. Lists are built at the front, so one used as a stack has its newest entry
// first. Operations that change a list return its (possibly new) head. Nodes and texts are blocks
// of the C heap; when one cannot be had, the list is returned unchanged.
#pragma once

#include "platform/core/wintypes.h"

struct StringListNode {
    StringListNode* next;
    char* text;
};

int CountStringList(const StringListNode* list);
// Text of node n (from 0); null past the end.
LPCSTR GetStringListItem(const StringListNode* list, int n);
// A new node before node n: at the head for n = 0 (or an empty list), at the end for an n past it.
StringListNode* InsertStringListItem(StringListNode* list, int n, LPCSTR text);
// Removes node n; an n past the end changes nothing.
StringListNode* DeleteStringListItem(StringListNode* list, int n);
StringListNode* PushStringList(StringListNode* list, LPCSTR text);
StringListNode* AppendStringList(StringListNode* list, LPCSTR text);
// Removes the first node whose text equals text without regard to case.
StringListNode* RemoveStringListItem(StringListNode* list, LPCSTR text);
// A new list with copies of every text, in order; null when memory runs out.
StringListNode* CopyStringList(const StringListNode* list);
void FreeStringList(StringListNode* list);
