// The layout's install side: installing an image into a destination (extracted from the archive
// with the search for each disk, or copied from the tree), the decision for every file (where it
// goes, whether an existing one is kept, when it is diverted to the temporary directory) and an
// installed copy of the layout (see tstk_layout.h). Every file goes into place through a work
// file beside it, so a failure leaves the existing file as it was.
#include <cstdio>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/drive_type.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_directory_dlg.h"
#include "setupkit/tstk_install_file.h"
#include "setupkit/tstk_layout.h"
#include "setupkit/tstk_message.h"
#include "setupkit/tstk_progress_dlg.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {

// Only a plain file counts: a directory of the same name gives false, so the callers never take a
// folder for an installed file or a disk's archive.
bool Exists(const std::string& path) {
    CFileStatus status;
    return TfxGetFileInfo(path.c_str(), &status) && !(status.m_attribute & _A_SUBDIR);
}

// The part of path after directory and one backslash, or null when path does not lie there.
bool After(const std::string& path, const std::string& directory, std::string* rest) {
    // An empty directory matches nothing. Without this test, back() on the next line would have no
    // character to read.
    if (directory.empty()) return false;
    const bool slash = directory.back() == '\\';
    // n is the length of the directory with its backslash, counted once whether or not the
    // directory already ends in one. "C:\APP" and "C:\APP\" both give 7, and "C:\APP\A.TXT" leaves
    // "A.TXT".
    const std::size_t n = directory.size() + (slash ? 0 : 1);
    // The length test comes first: it keeps the index below in range and ensures that rest is
    // never empty on success. The directory itself therefore does not lie in itself.
    if (path.size() <= n ||
        !AnsiEqualNoCase(std::string_view(path).substr(0, directory.size()), directory))
        return false;
    // A matching beginning is not enough: "C:\APPS\A.TXT" starts with "C:\APP", but has 'S' where
    // the backslash must be. On false, rest is left untouched.
    if (!slash && path[directory.size()] != '\\') return false;
    *rest = path.substr(n);
    return true;
}

}  // namespace

// True means that the file on disk stays. A version of 0, 0 stands for no version, and equal
// versions or equal times also keep the file, so installing the same image again replaces nothing.
bool TstkKeepExisting(DWORD entryHigh, DWORD entryLow, DWORD entryTime, DWORD fileHigh,
                      DWORD fileLow, DWORD fileTime) {
    const bool entryVersion = entryHigh != 0 || entryLow != 0;
    const bool fileVersion = fileHigh != 0 || fileLow != 0;
    if (entryVersion && fileVersion) {
        const auto version = [](DWORD high, DWORD low) {
            // The two halves become one 64-bit number, so the high half decides and the low half
            // only breaks a tie. Entry 2:0 beats file 1:FFFFFFFF, and the file is replaced.
            return (static_cast<unsigned long long>(high) << 32) | low;
        };
        return version(entryHigh, entryLow) <= version(fileHigh, fileLow);
    }
    return entryTime <= fileTime;
}

// Without a progress dialog this does nothing, so the callers need not test for one.
void CTstkLayout::ShowFiles(LPCSTR source, LPCSTR destination) {
    if (m_progressDialog) m_progressDialog->SetFiles(source, destination);
}

// No dialog counts as TRUE, go on. FALSE from the dialog ends the install: InstallByCopying
// returns at once, and InstallEvent answers 0 to the archive.
BOOL CTstkLayout::UpdateInstallProgress() {
    return !m_progressDialog || m_progressDialog->Update(m_progress);
}

// The progress restarts at each call, but the dialog is made only once and stays until Install
// drops it.
BOOL CTstkLayout::StartInstallProgress() {
    m_progress.Clear();
    m_progress.SetStepWeight(0, m_operationTotal);
    m_progress.Start();
    if (!m_progressDialog) {
        auto dialog = std::make_unique<CTstkProgressDlg>();
        // The member is set only after Create succeeds, so a dialog that failed to open is
        // destroyed here and never seen by ShowFiles or UpdateInstallProgress.
        if (!dialog->Create(m_owner ? CWnd::FromHandle(m_owner) : nullptr)) return FALSE;
        m_progressDialog = std::move(dialog);
        ShowFiles("", "");
    }
    return TRUE;
}

// A system file goes to the Windows system directory: its path after the destination begins with
// the component "system" (any case), or it lies in the system directory already.
bool CTstkLayout::IsSystemFile(const std::string& path) const {
    std::string rest;
    if (After(path, m_destination, &rest)) {
        // A separator must follow the first component: with destination "C:\APP", the file
        // "C:\APP\SYSTEM\A.DLL" is a system file, but a file "C:\APP\SYSTEM" is not.
        const std::size_t end = rest.find_first_of("\\/");
        if (end != std::string::npos && AnsiEqualNoCase(rest.substr(0, end), "system")) return true;
    }
    // Only files directly in the system directory count here; one in a subdirectory of it has a
    // separator left in rest.
    return After(path, TfxGetSystemDir(), &rest) && rest.find_first_of("\\/") == std::string::npos;
}

// An existing file is kept when it is as new as the entry: by version when both have one, by
// time otherwise.
bool CTstkLayout::KeepExisting(const TstkFileRecord& record, const std::string& path,
                               bool* failed) const {
    *failed = false;
    CFileStatus status;
    // With no file there is nothing to keep, and this is not a failure.
    if (!TfxGetFileInfo(path.c_str(), &status)) return false;
    DWORD high = 0, low = 0;
    // A name ending in '_' is not asked for its version. Its version stays 0, 0, so the times
    // decide.
    if (path.empty() || path.back() != '_') {
        // A version that cannot be read is a failure, not a missing version. The caller must look
        // at failed before the returned value, as Decide does.
        if (!TfxGetFileVersion(path.c_str(), &high, &low)) {
            *failed = true;
            return true;
        }
    }
    return TstkKeepExisting(record.versionHigh, record.versionLow, record.time, high, low,
                            static_cast<DWORD>(status.m_mtime.GetTime()));
}

// Sends the file to the temporary directory and puts it on the pending list. Returns 1 to go on
// with the new record.path, or 0 to stop the install.
DWORD CTstkLayout::Divert(TstkFileRecord& record, bool systemFile, int attempt) {
    // Only a system file, or a file whose first write failed (attempt 1), may be diverted.
    if (!systemFile && attempt != 1) {
        TfxError("ERR_TFXFILEACCESSDENIED", record.path);
        return 0;
    }
    const std::string diverted = TstkJoinPath(TfxGetTempDir(), TstkFileNameOf(record.path));
    // The length is tested before record.path is overwritten, since lstrcpyn would cut a long path
    // silently. A length equal to the buffer size is refused too, as the ending zero needs a
    // place.
    if (diverted.size() >= kTstkPathBuffer) {
        TfxError("ERR_TFXFILEBADPATH", diverted.c_str());
        return 0;
    }
    lstrcpyn(record.path, diverted.c_str(), kTstkPathBuffer);
    return TstkAppendPendingFile(diverted) ? 1 : 0;
}

// Called with attempt 0 before a file is written, and with attempt 1 when that write failed. It
// fills the record from the layout entry, settles record.path and returns 0 to stop,
// TSTK_MEMBER_SKIP to leave the file out, or another value to write it.
DWORD CTstkLayout::Decide(int attempt, TstkFileRecord& record) {
    record.path[kTstkPathBuffer - 1] = 0;
    std::string path = record.path;
    // By now record.path is the place the first attempt chose, not the entry's own name, so the
    // retry must not look the entry up again. It goes straight to the temporary directory.
    if (attempt == 1) return Divert(record, IsSystemFile(path), attempt);
    std::string name;
    // The layout knows names relative to the destination, so the destination is taken off before
    // the search. A path outside it, or a name not in the layout, stops the install.
    const TstkLayoutEntry* entry = After(path, m_destination, &name) ? FindEntry(name) : nullptr;
    if (!entry) {
        Invalid();
        return 0;
    }
    // The attributes come from the layout, except the archive bit, which the caller's record
    // decides. InstallByCopying sets it there beforehand.
    record.attribute = entry->attribute | (record.attribute & _A_ARCH);
    record.time = entry->time;
    record.size = entry->size;
    record.destination = entry->destination;
    record.versionHigh = entry->versionHigh;
    record.versionLow = entry->versionLow;
    // Tested on the original path, before it is changed below; the result then holds for both
    // passes of the loop.
    const bool systemFile = IsSystemFile(path);
    if (systemFile) {
        // A system file keeps only its bare name: "SYSTEM\A.DLL" becomes A.DLL in the system
        // directory. The prefix is not applied to it.
        path = TstkJoinPath(TfxGetSystemDir(), TstkFileNameOf(path));
    } else if (!m_prefix.empty()) {
        // The name is cut after the prefix: with prefix "bin\", "bin\tool.exe" goes to tool.exe in
        // the destination. A name without the prefix keeps its place.
        const std::size_t at = name.find(m_prefix);
        if (at != std::string::npos)
            path = TstkJoinPath(m_destination, name.substr(at + m_prefix.size()));
    }
    if (path.size() >= kTstkPathBuffer) {
        TfxError("ERR_TFXFILEBADPATH", path.c_str());
        return 0;
    }
    lstrcpyn(record.path, path.c_str(), kTstkPathBuffer);

    // The client gets the record itself with the final path in it and may change it, so the loop
    // below ends the string again and reads the path anew.
    const DWORD answer = NotifyClientPointer(TSTK_LYT_INSTALL, &record);
    if (answer == 0) return 0;
    if (answer == TSTK_MEMBER_SKIP) return TSTK_MEMBER_SKIP;
    // At most two passes: the chosen place first, then the Windows directory for a system file
    // when the system directory is read-only. A file worth keeping in the first place ends the
    // search before the second is tried.
    for (int pass = 0;; ++pass) {
        record.path[kTstkPathBuffer - 1] = 0;
        const std::string target = record.path;
        if (Exists(target)) {
            bool failed = false;
            if (KeepExisting(record, target, &failed)) return failed ? 0 : TSTK_MEMBER_SKIP;
            // A module in use cannot be replaced in place, so the new file goes to the temporary
            // directory. This is asked only after KeepExisting, so a loaded module that is new
            // enough is simply skipped.
            if ((pass == 1 || systemFile) && TfxIsModuleLoaded(target.c_str()))
                return Divert(record, systemFile, attempt);
        }
        if (pass == 1 || !systemFile || !m_systemReadOnly) return TSTK_MEMBER_EXTRACT;
        // The system directory cannot be written: the Windows directory instead.
        const std::string windows = TstkJoinPath(TfxGetWindowsDir(), TstkFileNameOf(target));
        lstrcpyn(record.path, windows.c_str(), kTstkPathBuffer);
    }
}

// Answers the archive's events during extraction. The high word of event is its kind; the low word
// holds the attempt for a member or the current volume for a disk change. 0 stops the extraction.
DWORD CTstkLayout::InstallEvent(DWORD event, DWORD parameter) {
    const DWORD kind = event & 0xFFFF0000;
    const WORD low = static_cast<WORD>(event & 0xFFFF);
    switch (kind) {
        case TSTK_ARC_START:
            return StartInstallProgress();
        case TSTK_ARC_PROGRESS:
            m_progress.SetPosition(parameter);
            return UpdateInstallProgress() ? 1 : 0;
        case TSTK_ARC_NEXTVOLUME: {
            // For this event, parameter is the address of a path buffer of kTstkPathBuffer
            // characters, read for the expected path and written with the one found.
            char* buffer = LParamToPtr<char>(static_cast<LPARAM>(parameter));
            // The volume in the event is the one just finished: low 1 announces disk 2 to the
            // client. The client may refuse before the user is asked for the disk.
            if (!NotifyClient(TSTK_LYT_DISK + low + 1, 0)) return 0;
            buffer[kTstkPathBuffer - 1] = 0;
            std::string path = buffer;
            if (!LocateDisk(m_owner, static_cast<WORD>(low + 1), path)) return 0;
            lstrcpyn(buffer, path.c_str(), kTstkPathBuffer);
            return 1;
        }
        case TSTK_ARC_MEMBER: {
            auto* record = LParamToPtr<TstkFileRecord>(static_cast<LPARAM>(parameter));
            // The record only borrows the string's characters. LocateDisk assigns m_archivePath at
            // a disk change, so the pointer is set again for each member.
            record->archivePath = m_archivePath.c_str();
            const DWORD answer = Decide(low, *record);
            if (answer == TSTK_MEMBER_SKIP) ShowFiles(nullptr, "Skipping...");
            if (answer == TSTK_MEMBER_EXTRACT) ShowFiles(m_archivePath.c_str(), record->path);
            return answer;
        }
        case TSTK_ARC_MEMBERDONE:
            return NotifyClient(TSTK_LYT_INSTALLED, 0);
        default:
            return 1;
    }
}

// Does for a tree what InstallEvent does for an archive: the same decision, retry and client
// notices for each entry, in layout order.
BOOL CTstkLayout::InstallByCopying() {
    if (!StartInstallProgress()) return FALSE;
    for (const TstkLayoutEntry& entry : m_entries) {
        // record.path points into this buffer, and Decide writes the final place into it, so it
        // must have the full kTstkPathBuffer size.
        char path[kTstkPathBuffer] = {};
        const std::string target = TstkJoinPath(m_destination, entry.name);
        if (target.size() >= sizeof path) {
            TfxError("ERR_TFXFILEBADPATH", target.c_str());
            return FALSE;
        }
        lstrcpyn(path, target.c_str(), sizeof path);
        TstkFileRecord record;
        record.attribute = entry.attribute | _A_ARCH;
        record.time = entry.time;
        record.size = entry.size;
        record.path = path;
        // The source follows the entry's own name, whatever place Decide chooses for the target.
        const std::string source = TstkJoinPath(m_directory, entry.name);
        DWORD answer = Decide(0, record);
        if (answer == 0) return FALSE;
        if (answer == TSTK_MEMBER_SKIP) {
            ShowFiles(nullptr, "Skipping...");
        } else {
            ShowFiles(source.c_str(), record.path);
            if (!TstkInstallCopy(source, record.path, record.time, record.attribute)) {
                // The first copy failed, so Decide is asked again with attempt 1, which moves
                // record.path to the temporary directory. A second failure ends the install.
                answer = Decide(1, record);
                if (answer == 0) return FALSE;
                ShowFiles(source.c_str(), record.path);
                if (!TstkInstallCopy(source, record.path, record.time, record.attribute))
                    return FALSE;
            }
        }
        // The client hears of skipped entries too, and they advance the progress by their size, so
        // the count does not fall behind.
        if (!NotifyClient(TSTK_LYT_INSTALLED, 0)) return FALSE;
        m_progress.Advance(entry.size);
        if (!UpdateInstallProgress()) return FALSE;
    }
    return TRUE;
}

// Runs the whole install. A null destination or prefix becomes an empty string, and the layout is
// read only if it is not loaded yet.
BOOL CTstkLayout::Install(HWND owner, LPCSTR destination, LPCSTR prefix, WORD runFlags,
                          TstkCallback callback, void* data) {
    m_owner = owner;
    m_destination = destination ? destination : "";
    m_prefix = prefix ? prefix : "";
    m_runFlags = runFlags;
    m_callback = callback;
    m_callbackData = data;
    m_installing = TRUE;
    BOOL ok = m_loaded || ReadFile();
    if (ok && (m_layoutFlags & TSTK_LAYOUT_PACKED)) {
        m_archivePath = TstkJoinPath(m_directory, "setup.000");
        // The archive calls back through ArchiveEvent with this object while ExtractTo runs.
        CTstkArchive archive(m_archivePath.c_str(), ArchiveEvent, this, FALSE);
        ok = archive.ExtractTo(m_destination.c_str());
    } else if (ok) {
        ok = InstallByCopying();
    }
    if (ok && (runFlags & TSTK_INSTALL_COPYLAYOUT)) {
        const WORD flags = m_layoutFlags;
        // The installed copy describes loose files in place, so the flags are changed just for the
        // writing. They are put back below even if it fails, because this object still describes
        // the source image.
        m_layoutFlags = static_cast<WORD>((flags | TSTK_LAYOUT_INPLACE) & ~TSTK_LAYOUT_PACKED);
        CTfxDirectory directory;
        // The order matters: the destination directory must exist before setup.lyt can be written
        // into it.
        ok = AssignNameOffsets(FALSE) &&
             directory.SetPath(m_destination.c_str(), TFX_DIR_CREATE | TFX_DIR_PARENTS) &&
             WriteFile(TstkJoinPath(m_destination, "setup.lyt").c_str(), FALSE);
        m_layoutFlags = flags;
    }
    // Reached after success and failure alike, so a later install starts with a new dialog.
    m_progressDialog.reset();
    m_installing = FALSE;
    return ok;
}

// Finds the archive file of the given disk, asking the user until it exists. path holds the
// expected file on entry and the found one on success; if the user gives up, path and
// m_archivePath stay unchanged.
BOOL CTstkLayout::LocateDisk(HWND owner, WORD disk, std::string& path) {
    const std::string number = std::to_string(disk);
    if (m_progressDialog) m_progressDialog->SetTitle(("Setup Disk " + number).c_str());
    auto ask = [owner](LPCSTR key, LPCSTR a1, LPCSTR a2) {
        TstkMessageContext context;
        // A failed context gives an answer other than Continue, which ends the search like a
        // refusal.
        if (!TstkMakeMessageContext(owner, &context)) return TSTK_ANSWER_FAILED;
        const int answer = TstkMessageBox(key, a1, a2, &context);
        TstkFreeMessageContext(&context);
        return answer;
    };
    std::string candidate = path;
    const bool drive = path.size() >= 2 && path[1] == ':' && IsCharAlpha(path[0]);
    // Drives are numbered from 0, so "A:" gives 0 and "b:" gives 1. A path without a drive letter
    // gives -1 and is not looked up.
    const int driveNumber = drive ? AnsiUpperChar(static_cast<BYTE>(path[0])) - 'A' : -1;
    if (drive && GetDriveType(driveNumber) == DRIVE_REMOVABLE) {
        const std::string letter = path.substr(0, 2);
        // On a removable drive the path stays the same and only the disk changes, so the same file
        // is tested after each Continue.
        while (!Exists(candidate))
            if (ask("TSTKT_MSGPROMPTDISK", number.c_str(), letter.c_str()) != TSTK_ANSWER_CONTINUE)
                return FALSE;
    } else {
        const std::string file = TstkFileNameOf(path);
        // Elsewhere the disks are directories side by side: for disk 2, "D:\IMG\DISK1\SETUP.001"
        // leads to "D:\IMG\disk2\SETUP.001".
        const std::string beside =
            TstkJoinPath(TstkDirectoryOf(TstkDirectoryOf(path)), "disk" + number);
        candidate = TstkJoinPath(beside, file);
        while (!Exists(candidate)) {
            if (ask("TSTKT_MSGNOSETUPFILE", candidate.c_str(), nullptr) != TSTK_ANSWER_CONTINUE)
                return FALSE;
            char directory[kTstkPathBuffer] = {};
            // The dialog opens with the directory just tried. The user's choice replaces only the
            // directory; the file name stays, and the loop tests the new place.
            lstrcpyn(directory, TstkDirectoryOf(candidate).c_str(), sizeof directory);
            CTstkDirectoryDlg dialog(directory, "Type Directory", FALSE,
                                     owner ? CWnd::FromHandle(owner) : nullptr);
            if (dialog.DoModal() != IDOK) return FALSE;
            directory[sizeof directory - 1] = 0;
            candidate = TstkJoinPath(directory, file);
        }
    }
    path = candidate;
    // Members from here on report this file as their archive.
    m_archivePath = candidate;
    ShowFiles(candidate.c_str(), nullptr);
    return TRUE;
}
