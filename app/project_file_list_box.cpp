// CProjectFileListBox: filling from the project's lists, the two display modes and the drawing of
// an item with its category's icon.
#include "app/project_file_list_box.h"

#include <algorithm>

#include "app/file_category.h"
#include "app/list_icon.h"
#include "app/qv_doc.h"
#include "platform/core/codepage.h"

// Fills an owner-drawn list box with the project's files and paints them with their category's
// icon and a shortened path. InsertFile keeps the full path as item text and the category index as
// item data, and the drawing and lookup methods read both back. SetDocument has to come before
// Fill, which leaves the list empty when no document is set.
bool IsListedCategory(CQvDoc* document, int category) {
    return (document->GetCategoryFlags(category) & (kCategoryFilterGroup | kCategoryHidden)) == 0;
}

void CProjectFileListBox::SetDocument(CQvDoc* document, Display display, LPCSTR projectDir) {
    m_pDoc = document;
    m_display = display;
    m_strProjectDir = projectDir ? projectDir : "";
    // The closing backslash keeps DisplayOf from taking "c:\proj2\a.doc" for a path below
    // "c:\proj".
    if (!m_strProjectDir.empty() && m_strProjectDir.back() != '\\') m_strProjectDir += '\\';
}

void CProjectFileListBox::Fill() {
    ResetContent();
    if (!m_pDoc) return;
    for (int i = 0; i < m_pDoc->GetCategoryCount(); ++i) {
        if (!IsListedCategory(m_pDoc, i)) continue;
        LONG n = m_pDoc->GetCategoryFileCount(i);
        for (LONG k = 0; k < n; ++k) InsertFile(-1, m_pDoc->GetCategoryFile(i, k), i);
    }
}

int CProjectFileListBox::InsertFile(int index, const std::string& path, int category) {
    int at = InsertString(index, path.c_str());
    // A failed insertion gives a negative index, which is returned as it is, with no item data
    // set.
    if (at >= 0) SetItemData(at, static_cast<DWORD>(category));
    return at;
}

std::string CProjectFileListBox::GetPath(int index) const {
    std::string path;
    GetText(index, path);
    return path;
}

std::string CProjectFileListBox::DisplayOf(const std::string& path) const {
    if (m_display == Display::NameOnly) {
        // The colon covers a drive without a backslash: "c:a.doc" gives "a.doc".
        size_t slash = path.find_last_of("\\:");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    const size_t n = m_strProjectDir.size();
    // With "C:\Proj\" (n = 8), "c:\proj\source\a.doc" becomes "source\a.doc". A path no longer
    // than the directory stays whole, so the result is not cut to nothing.
    if (n && path.size() > n &&
        AnsiEqualNoCase(std::string_view(path).substr(0, n), m_strProjectDir))
        return path.substr(n);
    return path;
}

std::string CProjectFileListBox::GetDisplayText(int index) const {
    return DisplayOf(GetPath(index));
}

void CProjectFileListBox::MeasureItem(MEASUREITEMSTRUCT* mis) {
    HDC hdc = ::GetDC(m_hWnd);
    HFONT old = SelectObject(hdc, ListItemFont());
    SIZE size{};
    GetTextExtentPoint(hdc, "A", 1, &size);
    SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    // A text height of 12 gives the minimum of 14, a height of 16 gives 17.
    mis->itemHeight = static_cast<UINT>(std::max(14, static_cast<int>(size.cy) + 1));
}

void CProjectFileListBox::DrawItem(DRAWITEMSTRUCT* dis) {
    if (!dis) return;
    HDC hdc = dis->hDC;
    const RECT& r = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    HFONT oldFont = SelectObject(hdc, ListItemFont());
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
    // An empty list is drawn with item -1; the background and focus rectangle are still painted,
    // the text and icon are skipped.
    int index = static_cast<int>(static_cast<SHORT>(dis->itemID));
    if (index >= 0 && index < GetCount()) {
        std::string text = GetDisplayText(index);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        TextOut(hdc, r.left + 20, r.top, text.c_str(), static_cast<int>(text.size()));
        int category = GetCategory(index);
        if (m_pDoc && category >= 0 && category < m_pDoc->GetCategoryCount())
            DrawListIcon(hdc, m_pDoc->GetCategoryBitmap(category), r.left + 2, r.top + 1);
    }
    if (dis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &r);
    SelectObject(hdc, oldFont);
}
