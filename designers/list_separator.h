// The list separator of a designer's sheets: the first character of the ListSeparator value in
// the designer's section of the project's companion INI; ";" when the value is empty or no
// project is open.
#pragma once

class CQvDoc;

inline constexpr const char* kHyperLinkDesignerSettings = "HyperLink Designer Settings";
inline constexpr const char* kStructureDesignerSettings = "Structure Designer Settings";

char ReadListSeparator(CQvDoc* document, const char* section);
