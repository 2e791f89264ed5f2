// What the Structure Wizard writes on its last step, apart from its pages: the structure rule file
// (one level per heading style, each with one rule that names the node after the heading text and
// keeps that text in a variable for the levels below) and the index template (one index whose
// top-level entries stand for whole documents, expanded from their export lists by the build).
// Both are built in memory and written in one step, so a failure leaves an existing file as it
// was; each failure sets the problem record.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

struct RuleContext;

// The node id template of level n (counted from 1): "{Level1}" to "{Level<m>}" with m the smaller
// of n - 1 and higherLevels, joined by the separator, then the separator when higherLevels is not
// 0 and n is not 1, then "\1". The separator is written literally (a backslash or brace in it
// escaped), so level 3 with 2 higher levels and " - " gives "{Level1} - {Level2} - \1".
std::string StructureWizardNodeIdTemplate(int n, int higherLevels, const std::string& separator);

// Writes the rule file at path: level n (from 1) is named "Level <n>" and matches the paragraphs
// of styles[n - 1]; with allHigherLevels each node id includes every higher level, otherwise the
// top higherLevels. FALSE with the problem set (2128 with the path when the file cannot be
// written).
BOOL WriteStructureWizardRules(RuleContext* context, LPCSTR path,
                               const std::vector<std::string>& styles, BOOL allHigherLevels,
                               int higherLevels, const std::string& separator);

// Writes the index file at path: one index of that name, a table of contents of any level, with a
// top-level placeholder entry "*:\\" + name and extension for each file, in order. FALSE with the
// problem set (2001 when the writer cannot be made, 2128 with the path when it cannot be saved).
BOOL WriteStructureWizardIndex(LPCSTR path, LPCSTR indexName,
                               const std::vector<std::string>& files);
