// The project document's companion INI and settings (see qv_doc.h): strings and numbers of the
// companion INI (escaped on request), the program INI through the application, the publish
// directories and the two out-of-date flags. Writes that fail show problem 2128 with the file.
#include <cstring>
#include <vector>

#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/core/codepage.h"
#include "platform/kernel/profile.h"
#include "tfx/tfx_string.h"

namespace {

// Reads and writes settings in layers: numbers are formatted into strings, the setting functions
// choose between the application's profile and the companion INI, and companion writes end in
// WriteProjectIniString, where a failure is shown. Companion access needs both an open project and
// a path; without them strings read as null, numbers as 0 and writes return FALSE. The publish
// directories are read on top of this with a default built from the project directory, and the
// out-of-date flags also drive the document's modified state.
constexpr int kIniBuffer = 32766;
constexpr UINT IDS_INI_WRITE_FAILED = 2128;
constexpr char kBuildDefaults[] = "Build Defaults";
constexpr char kPublishFiles[] = "Publish Files";

}  // namespace

LPCSTR CQvDoc::GetProjectIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, BOOL unescape) {
    if (!m_bProjectOpen || m_strIniPath.empty()) return nullptr;
    std::vector<char> buffer(kIniBuffer);
    const int n = GetPrivateProfileString(section, key, defaultValue ? defaultValue : "",
                                          buffer.data(), kIniBuffer, m_strIniPath.c_str());
    // A key list keeps its NULs, with the second NUL that ends it.
    m_scratchC.assign(buffer.data(), static_cast<std::size_t>(n) + (key ? 0 : 1));
    // Writing escapes values but not key names, so a key list is left as it is. Reader and writer
    // of an entry must agree: the publish directories pass FALSE on both sides, the setting
    // functions TRUE.
    if (key && unescape) TfxUnescape(m_scratchC);
    return m_scratchC.c_str();
}

BOOL CQvDoc::WriteProjectIniString(LPCSTR section, LPCSTR key, LPCSTR value, BOOL escape) {
    if (!m_bProjectOpen || m_strIniPath.empty()) return FALSE;
    std::string text = value ? value : "";
    if (value && escape) TfxEscape(text);
    // A null value has to reach the call as null, since that deletes the key; passing the empty
    // text instead would store an empty value.
    if (WritePrivateProfileString(section, key, value ? text.c_str() : nullptr,
                                  m_strIniPath.c_str()))
        return TRUE;
    ReportProblem(IDS_INI_WRITE_FAILED, m_strIniPath.c_str());
    return FALSE;
}

// With no project open the result is 0, not defaultValue; the default applies when the INI is
// there but lacks the key.
int CQvDoc::GetProjectIniInt(LPCSTR section, LPCSTR key, int defaultValue) {
    if (!m_bProjectOpen || m_strIniPath.empty()) return 0;
    return GetPrivateProfileInt(section, key, defaultValue, m_strIniPath.c_str());
}

BOOL CQvDoc::WriteProjectIniInt(LPCSTR section, LPCSTR key, int value) {
    return WriteProjectIniString(section, key, TfxFormatNumber(value, 1).c_str(), FALSE);
}

LPCSTR CQvDoc::GetSettingString(BOOL programIni, LPCSTR section, LPCSTR key, LPCSTR defaultValue) {
    if (!programIni) return GetProjectIniString(section, key, defaultValue, TRUE);
    CWinApp* app = AfxGetApp();
    m_scratchA = app ? app->GetProfileString(section, key, defaultValue) : std::string();
    return m_scratchA.c_str();
}

// Without an application object the program INI branch gives defaultValue, unlike the companion
// branch, which gives 0 when no project is open.
int CQvDoc::GetSettingInt(BOOL programIni, LPCSTR section, LPCSTR key, int defaultValue) {
    if (!programIni) return GetProjectIniInt(section, key, defaultValue);
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
}

BOOL CQvDoc::WriteSettingString(BOOL programIni, LPCSTR section, LPCSTR key, LPCSTR value) {
    if (!programIni) return WriteProjectIniString(section, key, value, TRUE);
    CWinApp* app = AfxGetApp();
    return app && app->WriteProfileString(section, key, value);
}

BOOL CQvDoc::WriteSettingInt(BOOL programIni, LPCSTR section, LPCSTR key, int value) {
    return WriteSettingString(programIni, section, key, TfxFormatNumber(value, 1).c_str());
}

BOOL CQvDoc::RemoveSetting(BOOL programIni, LPCSTR section, LPCSTR key) {
    return WriteSettingString(programIni, section, key, nullptr);
}

LPCSTR CQvDoc::PublishDirectory(LPCSTR key, LPCSTR subdirectory) {
    if (!m_bProjectOpen) return nullptr;
    // Copied at once because the pointer lies in a scratch buffer, and read with its backslash so
    // the subdirectory can be appended. With project directory "C:\Work\" and no WebDirectory key,
    // the web directory comes out as "c:\work\web".
    const std::string dir = GetProjectDir(TRUE);
    if (!m_bProjectOpen) return nullptr;  // the directory could not be read
    LPCSTR value = GetProjectIniString(kPublishFiles, key, (dir + subdirectory).c_str(), FALSE);
    m_scratchB = AnsiLowerString(value ? value : "");
    return m_scratchB.c_str();
}

LPCSTR CQvDoc::GetPublishDirectory() {
    return PublishDirectory("PublishDirectory", "QUORVEL");
}

LPCSTR CQvDoc::GetMacDirectory() {
    return PublishDirectory("MacDirectory", "MAC");
}

LPCSTR CQvDoc::GetWebDirectory() {
    return PublishDirectory("WebDirectory", "WEB");
}

// A null path deletes the key, so the next read falls back to the default below the project
// directory.
BOOL CQvDoc::SetPublishDirectory(LPCSTR path) {
    return WriteProjectIniString(kPublishFiles, "PublishDirectory", path, FALSE);
}

BOOL CQvDoc::SetMacDirectory(LPCSTR path) {
    return WriteProjectIniString(kPublishFiles, "MacDirectory", path, FALSE);
}

BOOL CQvDoc::SetWebDirectory(LPCSTR path) {
    return WriteProjectIniString(kPublishFiles, "WebDirectory", path, FALSE);
}

// A nonzero flag marks the document modified even when the INI write failed; clearing the flag
// leaves the modified state alone.
BOOL CQvDoc::SetOutOfDate(int flag) {
    if (!m_bProjectOpen) return FALSE;
    const BOOL ok = WriteProjectIniInt(kBuildDefaults, "OutOfDate", flag);
    if (flag) SetModifiedFlag(TRUE);
    return ok;
}

BOOL CQvDoc::SetDBOutOfDate(int flag) {
    if (!m_bProjectOpen) return FALSE;
    const BOOL ok = WriteProjectIniInt(kBuildDefaults, "DBOutOfDate", flag);
    if (flag) SetModifiedFlag(TRUE);
    return ok;
}

int CQvDoc::GetOutOfDate() {
    return GetProjectIniInt(kBuildDefaults, "OutOfDate", 1);
}

int CQvDoc::GetDBOutOfDate() {
    return GetProjectIniInt(kBuildDefaults, "DBOutOfDate", 1);
}
