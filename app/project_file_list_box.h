// CProjectFileListBox: the owner-drawn list of a project's files (the Project Files dialog and the
// Edit File dialog). Each item's text is the file's path as the project stores it and its item
// data the file's category index; it is drawn with the category's icon and, by the display mode,
// either relative to the project directory (paths below it; others in full) or as the file name
// and extension alone. Fill lists every category that is neither a filter group nor hidden, in
// table order, each key's values in stored order, so the paths come grouped by category.
#pragma once

#include <string>

#include "platform/afx/afx_ctrl.h"

class CQvDoc;

class CProjectFileListBox : public CListBox {
public:
    enum class Display { Relative, NameOnly };

    // The document whose categories give the icons, the display mode and, for relative display,
    // the project directory (a backslash is appended when missing).
    void SetDocument(CQvDoc* document, Display display, LPCSTR projectDir = nullptr);
    // Empties the list and fills it from the project's lists.
    void Fill();
    // Inserts path of category at index (-1: at the end); the new item's index.
    int InsertFile(int index, const std::string& path, int category);

    std::string GetPath(int index) const;
    int GetCategory(int index) const { return static_cast<int>(GetItemData(index)); }
    // The text drawn for the item: relative to the project directory, or the file name.
    std::string GetDisplayText(int index) const;
    std::string DisplayOf(const std::string& path) const;

    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void MeasureItem(MEASUREITEMSTRUCT* mis) override;

private:
    CQvDoc* m_pDoc = nullptr;
    Display m_display = Display::Relative;
    std::string m_strProjectDir;
};

// Whether the category is listed by the project file lists (neither a filter group nor hidden).
bool IsListedCategory(CQvDoc* document, int category);
