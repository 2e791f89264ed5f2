// Structure rule files (.qvd): an ordered list of structure levels, each with the rules that say
// which paragraphs begin a node of that level and how the node is named and linked. This module
// reads, writes and frees them, with the line reader, syntax-error box and character-format block
// of the hyperlink rule file. Level numbers are not stored: the reader numbers the levels in file
// order, 0 for the outermost.
#pragma once

#include "engine/context/rule_context.h"
#include "engine/rule_model.h"
#include "platform/core/wintypes.h"

// Reads the levels of a file. A missing or empty path gives an empty list without touching the
// disk. On failure (the file cannot be opened, or a syntax error was shown) leaves "Unable to read
// structure rules" with code 128 in the context and answers 0 with *levels null.
BOOL ReadStructureRules(RuleContext* context, LPCSTR path, StructureLevel** levels);
// Creates or replaces the file with every level; 0 when it cannot be written (no error text is
// set). A rule's isolated switch is saved as "[Isolated]".
BOOL WriteStructureRules(RuleContext* context, LPCSTR path, const StructureLevel* levels);
void FreeStructureRules(RuleContext* context, StructureLevel* levels);
