// Hyperlink rule files (.qvh): a list of hotword definitions as plain text, one item a line, with
// whole-line keywords in square brackets. This module reads, writes and frees them, and holds the
// helpers the structure rule file shares with it: the block of character-format keywords,
// alignment keywords, variables and lists, and the safe replacement of a rule file on disk. Both
// read their lines through engine/rule_file_reader.h.
#pragma once

#include <string>

#include "engine/context/rule_context.h"
#include "engine/format_filter.h"
#include "engine/rule_file_reader.h"
#include "engine/rule_model.h"
#include "platform/core/wintypes.h"

// Applies line to the filter when it is a character-format keyword (a required bit), its "Not"
// form (a forbidden bit) or "[PointSizes]" (whose sizes it then reads, up to "[EndSizes]" or the
// end of the file, each in front of those before it). TRUE when the line was one of these.
BOOL ReadFormatKeyword(RuleFileReader* file, LPCSTR line, FormatFilter* filter);
// Appends the filter's block: the sizes, the required keywords, then the "Not" keywords.
void WriteFormatFilter(std::string* out, const FormatFilter& filter);
// Appends text (a missing string is an empty line) and CR LF.
void WriteRuleLine(std::string* out, LPCSTR text);
// Replaces the file at path with content: written to a new file beside it (exclusive creation),
// every write and the close checked, then renamed into place; the old file stays as it was on
// any failure. FALSE when the file cannot be written (or is read-only).
BOOL ReplaceRuleFile(LPCSTR path, const std::string& content);
// Applies an alignment keyword or its "Not" form to the masks; TRUE when the line was one.
BOOL ReadAlignKeyword(LPCSTR line, WORD* alignMask, WORD* notAlignMask);
// Appends the keywords of the set bits, centre, left, right, justify, then the "Not" forms.
void WriteAlignKeywords(std::string* out, WORD alignMask, WORD notAlignMask);
// After "[Variable]": the name, the value and "[EndVariable]"; the variable goes in front of
// *variables. FALSE after showing the syntax error.
BOOL ReadRuleVariable(RuleFileReader* file, RuleVariable** variables);
// Appends each variable as "[Variable]", name, value, "[EndVariable]".
void WriteRuleVariables(std::string* out, const RuleVariable* variables);
// Reads entries up to the end keyword (or the end of the file), each in front of *list; every
// other line, empty or keyword-like, is an entry.
void ReadRuleList(RuleFileReader* file, LPCSTR end, StringListNode** list);
// Appends begin, the entries and end; nothing for an empty list.
void WriteRuleList(std::string* out, LPCSTR begin, const StringListNode* list, LPCSTR end);

// Reads the hotword definitions of a file, in file order. On failure (the file cannot be opened,
// or a syntax error was shown) leaves "Unable to read hotword rules" with code 128 in the context
// and answers 0 with *definitions null.
BOOL ReadHotwordRules(RuleContext* context, LPCSTR path, HotwordDefinition** definitions);
// Creates or replaces the file with every definition; 0 when it cannot be written (no error text
// is set).
BOOL WriteHotwordRules(RuleContext* context, LPCSTR path, const HotwordDefinition* definitions);
void FreeHotwordRules(RuleContext* context, HotwordDefinition* definitions);
