// The line reader of the rule files (hyperlink .qvh and structure .qvd): a file read whole, then
// handed out line by line with its line count, whole-line keywords compared without case, the
// syntax-error box that quotes the line count, and the numbers the files hold.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"

// The longest line a rule file holds; a longer one is read as several lines.
constexpr int kRuleLineMax = 4095;
constexpr int kRuleLineBufferSize = kRuleLineMax + 1;

// An open rule file being read line by line, with the number of lines read so far (reported by
// the syntax-error box).
struct RuleFileReader {
    std::string content;
    std::size_t position = 0;
    int lineCount = 0;
};

// Reads the whole file at a DOS path; FALSE when it cannot be opened or read.
BOOL OpenRuleFile(LPCSTR path, RuleFileReader* file);
// The next line (CR LF or LF ended) into buffer (kRuleLineBufferSize bytes), counted, with every
// trailing character below 32 removed. FALSE at the end of the file.
BOOL ReadRuleLine(RuleFileReader* file, LPSTR buffer);
// TRUE when line is the keyword, compared without regard to case.
BOOL IsRuleKeyword(LPCSTR line, LPCSTR keyword);
// Shows the box for a syntax error: no owner, OK only, the message as caption and "Line %d"
// with the file's line count as text. Answers FALSE, for the reader to return.
BOOL ShowRuleSyntaxError(const RuleFileReader* file, LPCSTR message);
// Reads a decimal number as the rule files write it (an optional sign and digits; anything else
// ends the number).
LONG ParseRuleNumber(LPCSTR line);
