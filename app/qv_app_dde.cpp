// The application's DDE server (see qv_app.h): the execute commands of other programs and of the
// command line, and the text of the request items.
#include <string>

#include "app/build_services.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/libs/qvlnk/qvlnk.h"

namespace {

constexpr char kOpen[] = "[open(\"";
constexpr char kClose[] = "\")]";
constexpr std::size_t kOpenLength = sizeof kOpen - 1, kCloseLength = sizeof kClose - 1;

std::string Extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot);
}

bool FileExists(const std::string& path) {
    return crt::_access(path.c_str(), 0) == 0;
}

}  // namespace

std::string CommandLineName(LPCSTR commandLine) {
    std::string line = commandLine ? commandLine : "";
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    // One quoted path (a name with blanks, as the shell quotes it): the name inside.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"' &&
        line.find('"', 1) == line.size() - 1)
        line = line.substr(1, line.size() - 2);
    return line;
}

BOOL CQvApp::OnDDECommand(LPCSTR command) {
    const std::string text = command ? command : "";
    CQvDoc* doc = GetProjectDocument();
    if (text.size() >= 12 && AnsiEqualNoCase(text.substr(0, 12), "AddIndexFile")) {
        if (!doc || !doc->IsProjectOpen()) return FALSE;
        // The command, one separator, the name; without a name there is nothing to add.
        if (text.size() > 13) {
            const QVLNKHANDLE link = doc->GetLinkHandle();
            if (QVLNKADDENTRY(link, "__PROJECT__", "__INDEXFILES__", text.substr(13).c_str()))
                doc->SetModifiedFlag(TRUE);
            else
                ReportLibraryProblem(kProblemLinkDatabase, link);
        }
        return FALSE;
    }
    // A modal dialog or a long operation holds the program.
    if (m_pMainWnd && m_pMainWnd->m_hWnd && !m_pMainWnd->IsWindowEnabled()) return FALSE;
    // Only an open command with a name is taken: [open("name")].
    if (text.size() <= kOpenLength + kCloseLength ||
        !AnsiEqualNoCase(text.substr(0, kOpenLength), kOpen) ||
        text.compare(text.size() - kCloseLength, kCloseLength, kClose) != 0)
        return FALSE;
    const std::string name = text.substr(kOpenLength, text.size() - kOpenLength - kCloseLength);
    const std::string extension = Extension(name);
    if (AnsiEqualNoCase(extension, ".qvh") || AnsiEqualNoCase(extension, ".qvd")) {
        if ((!doc || !doc->IsProjectOpen()) && FileExists(name)) {
            ReportProblem(2022);
            return FALSE;
        }
        // Without the designers' factories nothing can open the file.
        CQvView* view = GetMainView();
        if (!view || !GetRuleDesignerFactories()) return FALSE;
        const std::string path = dosns::FullPath(name.c_str());
        CWnd* owner = GetMainFrame();
        if (AnsiEqualNoCase(extension, ".qvh"))
            view->OpenHyperLinkDesigner(owner, path.c_str());
        else
            view->OpenStructureDesigner(owner, path.c_str());
        return TRUE;
    }
    if (!doc || doc->IsOpeningProject()) return FALSE;
    // As the framework's DDE open: the file opens as the project through the template.
    return OpenDocumentFile(name.c_str()) != nullptr;
}

std::string CQvApp::GetDdeItemData(LPCSTR item) {
    std::string result;
    CQvDoc* doc = GetProjectDocument();
    if (AnsiEqualNoCase(item, "LibraryFileName")) {
        if (doc) {
            if (LPCSTR path = doc->GetOutputPath(doc->GetProjectId(), ".qvb")) result = path;
        }
        CQvView* view = GetMainView();
        CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
        // Without a build process nothing is known to be up to date.
        result += build && build->EnsureUpToDate(0, FALSE) == 0 ? ",1" : ",0";
    } else if (AnsiEqualNoCase(item, "IndexFiles") || AnsiEqualNoCase(item, "TextFiles")) {
        const bool index = AnsiEqualNoCase(item, "IndexFiles");
        const int count = !doc ? 0 : index ? doc->GetIndexFileCount() : doc->GetTextFileCount();
        for (int i = 0; i < count; ++i) {
            LPCSTR file = index ? doc->GetIndexFile(i) : doc->GetTextFile(i);
            if (i > 0) result += ',';
            if (file) result += index ? std::string(file) : AnsiLowerString(file);
        }
    }
    return result;
}
