// The designers' list separator (see list_separator.h).
#include "designers/list_separator.h"

#include "app/qv_doc.h"
#include "designers/separated_list.h"

// Without a document or an open project the INI is not read at all; a null value is treated as
// empty text.
char ReadListSeparator(CQvDoc* document, const char* section) {
    if (!document || !document->IsProjectOpen()) return kDefaultListSeparator;
    LPCSTR value = document->GetProjectIniString(section, "ListSeparator", ";", FALSE);
    return ListSeparatorFromValue(value ? value : "");
}
