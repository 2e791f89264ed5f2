// The file-name classes of file_name.h. A path is split in two stages: the class's SplitDirectory
// takes the drive off (a drive letter, a network share, or nothing), then the DOS path rules
// divide the rest into directory, name and extension.
#include "tfx/file_name.h"

#include <algorithm>

namespace {

// The path functions' buffers: 260 bytes of directory, 256 of name and of extension, each with
// its NUL. Longer parts are cut.
constexpr std::size_t kMaxDir = 260 - 1;
constexpr std::size_t kMaxNamePart = 256 - 1;

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The DOS path rules: the directory runs up to and including the last backslash or slash, the
// extension from the last dot after it; a drive prefix is skipped and not used.
void SplitPathParts(const std::string& text, std::string& dir, std::string& name,
                    std::string& ext) {
    // Skipping the prefix keeps C: out of the directory: C:\DATA\A.B\FILE.TXT splits into
    // \DATA\A.B\, FILE and .TXT.
    std::size_t start = (text.size() >= 2 && text[1] == ':') ? 2 : 0;
    std::size_t slash = text.find_last_of("\\/");
    std::size_t nameStart = (slash == std::string::npos || slash < start) ? start : slash + 1;
    dir = text.substr(start, std::min(nameStart - start, kMaxDir));
    std::size_t dot = text.find_last_of('.');
    // A dot before the name belongs to a directory, so \A.B\FILE has no extension.
    std::size_t extStart = (dot == std::string::npos || dot < nameStart) ? text.size() : dot;
    name = text.substr(nameStart, std::min(extStart - nameStart, kMaxNamePart));
    ext = text.substr(extStart, kMaxNamePart);
}

}  // namespace

// During this constructor the virtual SplitDirectory is the base's own, so a path given here is
// split without a drive.
CBaseFileName::CBaseFileName(const std::string& path) {
    SetPath(path);
}

const char* CBaseFileName::GetClassName() const {
    return "CBaseFileName";
}

// m_fullPath is borrowed to hand the text to SplitDirectory, which reads it from there. Setting
// m_changed then has the real full path rebuilt from the new drive and directory and the kept name
// and extension.
void CBaseFileName::SetDirectory(const std::string& text) {
    m_fullPath = text;
    std::string rest;
    SplitDirectory(m_drive, rest);
    m_dir = rest;
    m_changed = TRUE;
}

void CBaseFileName::SetDrive(const std::string& text) {
    m_drive = text;
    m_changed = TRUE;
}

BOOL CBaseFileName::HasDrive() const {
    return TRUE;
}

// The base class knows no kind of drive, so it leaves that argument alone and passes the whole
// path on as the rest.
void CBaseFileName::SplitDirectory(std::string&, std::string& rest) const {
    rest = m_fullPath;
}

void CBaseFileName::Empty() {
    m_fullPath.clear();
    m_drive.clear();
    m_dir.clear();
    m_name.clear();
    m_ext.clear();
    m_changed = FALSE;
}

void CBaseFileName::SetPath(const std::string& path) {
    if (path.empty()) {
        Empty();
        return;
    }
    m_fullPath = path;
    Split();
}

// Works from m_fullPath, so parts replaced since the last Rebuild are overwritten with those of
// the old path.
void CBaseFileName::Split() {
    std::string rest;
    SplitDirectory(m_drive, rest);
    SplitPathParts(rest, m_dir, m_name, m_ext);
    if (m_dir.size() > 1 && m_dir.back() == '\\' && m_dir != "\\\\") m_dir.pop_back();
    m_changed = FALSE;
}

void CBaseFileName::SetDir(const std::string& text) {
    m_dir = text;
    m_changed = TRUE;
}

void CBaseFileName::SetName(const std::string& name) {
    m_name = name;
    m_changed = TRUE;
}

// TXT and .TXT both store .TXT. To drop an extension, use SetFileName with a name that has no dot.
void CBaseFileName::SetExtension(const std::string& text) {
    if (text.empty()) return;
    m_ext = text[0] == '.' ? text : "." + text;
    m_changed = TRUE;
}

void CBaseFileName::SetFileName(const std::string& text) {
    std::string dir;
    SplitPathParts(text, dir, m_name, m_ext);
    m_changed = TRUE;
}

// The setters just raise m_changed, and the joining is put off until a full path is needed. This
// is why GetFullPath isn't const.
void CBaseFileName::Rebuild() {
    if (!m_changed) return;
    m_fullPath = m_drive + GetPathNoDrive();
    m_changed = FALSE;
}

void CBaseFileName::Append(const std::string& text) {
    Rebuild();
    if (text.empty()) return;
    std::string dir = GetPathNoDrive();
    bool root = dir == "\\" && m_name.empty();
    if (!root) dir += '\\';
    std::string tail = text[0] == '\\' ? text.substr(1) : text;
    // Going through SetPath splits the result anew, so what was the name becomes part of the
    // directory: C:\DATA with A.TXT ends as directory \DATA and name A.
    SetPath(m_drive + dir + tail);
}

void CBaseFileName::Rebase(const std::string& base) {
    // The current path must be copied before SetPath replaces it. SUB\A.TXT rebased on C:\DATA
    // becomes C:\DATA\SUB\A.TXT.
    std::string path = GetFullPath();
    SetPath(base);
    Append(path);
}

std::string CBaseFileName::GetFullPath() {
    Rebuild();
    return m_fullPath;
}

std::string CBaseFileName::GetPathNoDrive() const {
    std::string path = m_dir;
    if (!m_name.empty()) {
        // A root directory, or one set with its trailing backslash through SetDir, must not get a
        // second one, which IsValid would refuse.
        if (!path.empty() && path.back() != '\\') path += '\\';
        path += m_name + m_ext;
    }
    return path;
}

int CBaseFileName::GetDepth() const {
    std::string path = GetPathNoDrive();
    if (path.empty() || path == "\\") return 0;
    // The count starts at the second character, so a leading backslash adds nothing:
    // \DATA\SUB\A.TXT has two more and gives 3, and DATA\SUB gives 2.
    return 1 + static_cast<int>(std::count(path.begin() + 1, path.end(), '\\'));
}

std::string CBaseFileName::GetComponent(int i) const {
    std::string path = GetPathNoDrive();
    std::size_t pos = (!path.empty() && path[0] == '\\') ? 1 : 0;
    // Each turn moves pos behind the next backslash, so component 1 of \DATA\SUB starts at SUB. A
    // negative i skips the loop and returns empty below.
    for (; i > 0; --i) {
        std::size_t next = path.find('\\', pos);
        if (next == std::string::npos) return {};
        pos = next + 1;
    }
    if (i < 0) return {};
    std::size_t end = path.find('\\', pos);
    return path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// The directory alone decides, so C:FILE.TXT, which has a drive but no leading backslash, is
// relative.
BOOL CBaseFileName::IsRelative() const {
    return (!m_dir.empty() && m_dir[0] == '\\') ? FALSE : TRUE;
}

BOOL CBaseFileName::IsRoot() const {
    return (!IsRelative() && m_dir.size() == 1 && m_name.empty()) ? TRUE : FALSE;
}

BOOL CBaseFileName::IsValid() const {
    std::string path = GetPathNoDrive();
    if (m_drive.empty() && path.empty()) return FALSE;
    if (path.find("\\\\") != std::string::npos) return FALSE;
    // HasDrive is virtual, so the class of the object decides which drives pass; for CDOSFileName
    // a path without a drive letter is not valid.
    return HasDrive();
}

// The base is built empty and SetPath is called here, where this class's SplitDirectory is already
// in effect. The other derived classes do the same.
CDOSFileName::CDOSFileName(const std::string& path) {
    SetPath(path);
}

const char* CDOSFileName::GetClassName() const {
    return "CDOSFileName";
}

void CDOSFileName::SetDrive(const std::string& text) {
    CBaseFileName::SetDrive(text);
    // C becomes C:, and a longer text such as C:\DATA is cut to C:.
    if (m_drive.size() == 1) {
        m_drive += ':';
    } else if (m_drive.size() > 2) {
        m_drive.resize(2);
    }
}

BOOL CDOSFileName::HasDrive() const {
    return (m_drive.size() == 2 && IsAsciiLetter(m_drive[0])) ? TRUE : FALSE;
}

void CDOSFileName::SplitDirectory(std::string& drive, std::string& rest) const {
    if (m_fullPath.size() > 1 && m_fullPath[1] == ':') {
        drive = m_fullPath.substr(0, 2);
        rest = m_fullPath.substr(2);
    } else {
        rest = m_fullPath;
    }
}

CUNCFileName::CUNCFileName(const std::string& path) {
    SetPath(path);
}

const char* CUNCFileName::GetClassName() const {
    return "CUNCFileName";
}

BOOL CUNCFileName::HasDrive() const {
    // The shortest share is \\A\B, five characters. The tests below want at least one character of
    // server name before the last backslash and at least one of share name after it.
    if (m_drive.size() <= 4 || m_drive.compare(0, 2, "\\\\") != 0) return FALSE;
    if (m_drive.find(':') != std::string::npos) return FALSE;
    std::size_t last = m_drive.rfind('\\');
    return (last > 2 && last < m_drive.size() - 1) ? TRUE : FALSE;
}

// \\SERVER\SHARE\REST: the drive is \\SERVER\SHARE and the rest begins at the backslash after
// the share. A path that stops short of that is all drive.
void CUNCFileName::SplitDirectory(std::string& drive, std::string& rest) const {
    const std::string& path = m_fullPath;
    drive.clear();
    if (path.size() < 5 || path.compare(0, 2, "\\\\") != 0) {
        rest = path;
        return;
    }
    std::string tail = path.substr(2);
    std::size_t server = tail.find('\\');
    if (server != std::string::npos && server != tail.size() - 1) {
        std::string afterServer = tail.substr(server + 1);
        std::size_t share = afterServer.find('\\');
        if (share != std::string::npos) {
            // For \\SRV\PUB\DIR the tail is SRV\PUB\DIR, so the drive is \\SRV\PUB and the rest
            // \DIR.
            drive = "\\\\" + tail.substr(0, server + 1) + afterServer.substr(0, share);
            rest = afterServer.substr(share);
            return;
        }
    }
    drive = path;
    rest.clear();
}

// The leading backslashes stay: \\SRV\PUB gives \\SRV here and PUB from GetShare.
std::string CUNCFileName::GetServer() const {
    std::size_t last = m_drive.rfind('\\');
    return last == std::string::npos ? m_drive : m_drive.substr(0, last);
}

std::string CUNCFileName::GetShare() const {
    std::size_t last = m_drive.rfind('\\');
    return last == std::string::npos ? std::string() : m_drive.substr(last + 1);
}

CTfxFileName::CTfxFileName(const std::string& path) {
    SetPath(path);
}

const char* CTfxFileName::GetClassName() const {
    return "CTfxFileName";
}

// A text that does not make a drive letter is kept whole, as a network drive.
void CTfxFileName::SetDrive(const std::string& text) {
    CDOSFileName::SetDrive(text);
    // The drive-letter version has cut the text to two characters by now, so \\SRV\PUB is stored
    // again from the argument.
    if (!CDOSFileName::HasDrive()) CBaseFileName::SetDrive(text);
}

BOOL CTfxFileName::HasDrive() const {
    return (CDOSFileName::HasDrive() || CUNCFileName::HasDrive()) ? TRUE : FALSE;
}

void CTfxFileName::SplitDirectory(std::string& drive, std::string& rest) const {
    CDOSFileName dos(m_fullPath);
    if (dos.IsValid()) {
        drive = dos.GetDrive();
        rest = dos.GetPathNoDrive();
        return;
    }
    // Also takes paths with no drive at all: DATA\A.TXT gets an empty drive and is passed on
    // whole.
    CUNCFileName unc(m_fullPath);
    drive = unc.GetDrive();
    rest = unc.GetPathNoDrive();
}
