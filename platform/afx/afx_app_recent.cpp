// The recent-file list (see afx_app.h): up to four paths in the program INI's section
// "Recent File List" (File1 ...), most recent first, written whenever the list changes; the
// menu items that show it and the command that opens an entry.
#include <algorithm>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/core/codepage.h"

namespace {

constexpr char kSection[] = "Recent File List";
constexpr UINT kMostEntries = ID_FILE_MRU_FILE4 - ID_FILE_MRU_FILE1 + 1;
constexpr std::size_t kShownLength = 30;

std::string Key(UINT i) {
    return "File" + std::to_string(i + 1);
}

// A long path shortened in the middle: the drive (or the first part) and as many of the last
// parts, the file name always among them, as fit in kShownLength characters.
std::string Shortened(const std::string& path) {
    if (path.size() <= kShownLength) return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = path.find('\\', start);
        parts.push_back(path.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    if (parts.size() < 3) return path;
    std::string head = parts.front() + "\\...";
    std::string tail = "\\" + parts.back();
    for (std::size_t i = parts.size() - 2; i >= 1; --i) {
        std::string longer = "\\" + parts[i] + tail;
        if (head.size() + longer.size() > kShownLength) break;
        tail = longer;
    }
    return head + tail;
}

// Menu texts take "&" as the mnemonic mark; a path's own ampersands are doubled.
std::string MenuText(UINT index, const std::string& path) {
    std::string shown;
    for (char c : Shortened(path)) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return "&" + std::to_string(index + 1) + " " + shown;
}

}  // namespace

void CWinApp::LoadStdProfileSettings(UINT maxRecent) {
    maxRecent_ = std::min(maxRecent, kMostEntries);
    recent_.clear();
    for (UINT i = 0; i < maxRecent_; ++i) {
        std::string path = GetProfileString(kSection, Key(i).c_str());
        if (!path.empty()) recent_.push_back(path);
    }
}

void CWinApp::SaveStdProfileSettings() {
    if (maxRecent_) WriteRecentFileList();
}

void CWinApp::WriteRecentFileList() {
    for (UINT i = 0; i < maxRecent_; ++i)
        WriteProfileString(kSection, Key(i).c_str(),
                           i < recent_.size() ? recent_[i].c_str() : nullptr);
}

void CWinApp::AddToRecentFileList(LPCSTR path) {
    if (!maxRecent_ || !path || !*path) return;
    // The same path in another case moves to the front instead of standing twice.
    recent_.erase(std::remove_if(recent_.begin(), recent_.end(),
                                 [&](const std::string& p) { return AnsiEqualNoCase(p, path); }),
                  recent_.end());
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > maxRecent_) recent_.resize(maxRecent_);
    WriteRecentFileList();
}

BOOL CWinApp::OnOpenRecentFile(UINT id) {
    std::size_t index = id - ID_FILE_MRU_FILE1;
    if (index >= recent_.size()) return FALSE;
    std::string path = recent_[index];
    CDocTemplate* t = GetFirstDocTemplate();
    if (!OpenDocumentFile(path.c_str()) && t && t->LastOpenFailed()) {
        // The file could not be opened: the entry leaves the list (a cancelled save question
        // before the open keeps it).
        recent_.erase(
            std::remove_if(recent_.begin(), recent_.end(),
                           [&](const std::string& p) { return AnsiEqualNoCase(p, path); }),
            recent_.end());
        WriteRecentFileList();
    }
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui) {
    if (!ui->m_pMenu) {
        ui->Enable(!recent_.empty());
        return;
    }
    CMenu* menu = ui->m_pMenu;
    if (recentPlaceholder_.empty())
        menu->GetMenuString(ui->m_nIndex, recentPlaceholder_, MF_BYPOSITION);
    for (UINT i = 0; i < kMostEntries; ++i) menu->DeleteMenu(ID_FILE_MRU_FILE1 + i, MF_BYCOMMAND);
    if (recent_.empty()) {
        // The placeholder stays, disabled.
        menu->InsertMenu(ui->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1,
                         recentPlaceholder_.c_str());
        ui->m_nIndexMax = menu->GetMenuItemCount();
        ui->m_bEnableChanged = TRUE;
        return;
    }
    UINT n = static_cast<UINT>(recent_.size());
    for (UINT i = 0; i < n; ++i) {
        menu->InsertMenu(ui->m_nIndex + i, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + i,
                         MenuText(i, recent_[i]).c_str());
    }
    // The pass goes on after the entries.
    ui->m_nIndex += n - 1;
    ui->m_nIndexMax = menu->GetMenuItemCount();
    ui->m_bEnableChanged = TRUE;
}
