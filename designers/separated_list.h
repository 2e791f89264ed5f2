// Separated lists of the rule sheets: a list field shows its entries joined by one separator
// character, and a separator directly after a caret (^) belongs to the entry, as an escaped
// separator of the rule language. Splitting takes pieces off the front, the caret kept in the
// piece; the first empty piece ends the list, so nothing after two adjacent separators is read.
// Joining keeps the entries in order, skips empty ones and "<blank>" (the List Editor's mark of a
// new entry not yet typed) and escapes nothing. Every list field, the List Editor, the headers'
// near-exclusions and the Variables walk use these.
#pragma once

#include <string>
#include <vector>

// The List Editor's entry for a new entry not yet typed; never part of a list.
inline constexpr const char* kBlankListEntry = "<blank>";
// The separator when the project sets none.
inline constexpr char kDefaultListSeparator = ';';

// The position of the first c in text at or after from that is not directly preceded by a
// caret; npos when there is none.
size_t FindUnescaped(const std::string& text, char c, size_t from = 0);

// Cuts the next piece off scan: the text up to the first unescaped separator (scan keeps what
// follows it), or all of scan (which becomes empty).
std::string TakeListPiece(std::string& scan, char separator);

// The pieces of text in order, up to (not including) the first empty one.
std::vector<std::string> SplitSeparatedList(const std::string& text, char separator);

// The entries joined with the separator, empty entries and "<blank>" (in any case) left out.
std::string JoinSeparatedList(const std::vector<std::string>& entries, char separator);

// The separator a ListSeparator value names: its first character, ";" for an empty value.
char ListSeparatorFromValue(const std::string& value);
