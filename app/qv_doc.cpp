// The template's document as the shell meets it (see qv_doc.h): no project is ever open.
#include "app/qv_doc.h"

BOOL CQvDoc::IsProjectOpen() {
    return FALSE;
}

BOOL CQvDoc::IsOpeningProject() {
    return FALSE;
}

QVLNKHANDLE CQvDoc::GetLinkHandle() {
    return 0;
}

std::string CQvDoc::GetProjectString(LPCSTR, int) {
    return std::string();
}

LPCSTR CQvDoc::GetProjectDir(BOOL) {
    return "";
}

LPCSTR CQvDoc::GetProjectId() {
    return "";
}

LPCSTR CQvDoc::GetOutputPath(LPCSTR, LPCSTR) {
    return nullptr;
}

int CQvDoc::GetTextFileCount() {
    return 0;
}

LPCSTR CQvDoc::GetTextFile(int) {
    return nullptr;
}

int CQvDoc::GetIndexFileCount() {
    return 0;
}

LPCSTR CQvDoc::GetIndexFile(int) {
    return nullptr;
}

BOOL CQvDoc::HasCommonWordFile() {
    return FALSE;
}

LPCSTR CQvDoc::GetCommonWordFile() {
    return nullptr;
}

BOOL CQvDoc::HasSynonymFile() {
    return FALSE;
}

LPCSTR CQvDoc::GetSynonymFile() {
    return nullptr;
}

BOOL CQvDoc::EditFile(LPCSTR, BOOL) {
    return FALSE;
}

BOOL CQvDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

BOOL CQvDoc::OnOpenDocument(LPCSTR) {
    return FALSE;
}

void CQvDoc::OnUpdateNoOpen(CCmdUI* ui) {
    ui->Enable(FALSE);
}

const MessageMap& CQvDoc::GetMessageMap() const {
    static const MessageMap map(
        CDocument::GetMessageMap(),
        {
            OnUpdateCommand(ID_FILE_OPEN, &CQvDoc::OnUpdateNoOpen),
            OnUpdateCommand(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CQvDoc::OnUpdateNoOpen),
        });
    return map;
}
