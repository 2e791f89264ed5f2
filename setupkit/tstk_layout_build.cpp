// Layout building: the three build modes (an archive split over floppy disks, an archive in one
// directory, the files unpacked in one directory), the archive's events as the layout sees them,
// the sizes of the disks, the six weighted progress steps and the layout client interface (see
// tstk_layout.h).
#include <algorithm>
#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_file_list.h"
#include "setupkit/tstk_layout.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {

// Builds the image directory and reports weighted progress to the client. Run stores the lists and
// callback, then chooses BuildWithArchive or BuildInPlace; both end in WriteLayoutAndDiskOne.
// While an archive is built, its events come back through ArchiveEvent to BuildEvent, which enters
// files, sizes the disks and records volumes in m_entries. The progress steps are advanced in a
// fixed order, so each build path must end every step, even an empty one.
constexpr DWORD kEntrySize = 28;
constexpr DWORD kCluster = 512;

// Rounds up to whole clusters: 0 stays 0, 1 and 512 give 512, 513 gives 1024.
DWORD Clusters(unsigned long long bytes) {
    return static_cast<DWORD>((bytes + kCluster - 1) / kCluster * kCluster);
}

}  // namespace

// The archive knows only a plain function and a pointer; the pointer is the layout, and
// m_installing picks the side that answers.
DWORD CTstkLayout::ArchiveEvent(void* data, DWORD event, DWORD parameter) {
    auto* layout = static_cast<CTstkLayout*>(data);
    return layout->m_installing ? layout->InstallEvent(event, parameter)
                                : layout->BuildEvent(event, parameter);
}

// The six steps: the add (or the files copied), the split or rename, the name offsets, the
// entries, the name records, the disk-one files.
void CTstkLayout::SetWeights(DWORD stepZero, DWORD stepOne) {
    // The count comes from the file list because m_entries is still empty when the weights are
    // set. Steps 2 to 4 each advance 28 per entry and so reach exactly this weight.
    const DWORD perEntry = kEntrySize * static_cast<DWORD>(m_filesToLayOut->GetCount());
    m_progress.Clear();
    m_progress.SetStepWeight(0, stepZero);
    m_progress.SetStepWeight(1, stepOne);
    m_progress.SetStepWeight(2, perEntry);
    m_progress.SetStepWeight(3, perEntry);
    m_progress.SetStepWeight(4, perEntry);
    m_progress.SetStepWeight(5, m_diskOneTotal / 100);
}

// The listed name is saved before the client is called, because the client may overwrite the
// buffer with the image name. The file is then looked up under the listed name and entered under
// the new one. An answer of 0 stops the build.
BOOL CTstkLayout::EnterFile(char* nameBuffer, std::string* source) {
    nameBuffer[kTstkPathBuffer - 1] = 0;
    const std::string listed = nameBuffer;
    const std::string file =
        TstkIsRelativePath(listed) ? m_filesToLayOut->GetBase() + listed : listed;
    const DWORD code = NotifyClientPointer(TSTK_LYT_FILE, nameBuffer);
    if (code == 0) return FALSE;
    // The client may have filled the whole buffer, so the end is set again before it is read as a
    // string.
    nameBuffer[kTstkPathBuffer - 1] = 0;
    TstkLayoutEntry entry;
    entry.name = nameBuffer;
    // The image name becomes a path below the output directory, so it is checked before any use.
    if (!TstkIsImageName(entry.name)) {
        TfxError("TSTKT_ERRBADNAME", entry.name.c_str());
        return FALSE;
    }
    CFileStatus status;
    if (!TfxGetFileInfo(file.c_str(), &status) || (status.m_attribute & _A_SUBDIR)) {
        TfxError("ERR_TFXFILENOTFOUND", file.c_str());
        return FALSE;
    }
    if (!TfxGetFileVersion(file.c_str(), &entry.versionHigh, &entry.versionLow)) return FALSE;
    entry.attribute = status.m_attribute;
    entry.time = static_cast<DWORD>(status.m_mtime.GetTime());
    entry.size = static_cast<DWORD>(status.m_size);
    entry.destination = code;
    // BuildInPlace needs the source path for its own copying; the archive event passes null.
    if (source) *source = file;
    return AddEntry(std::move(entry), file);
}

// Disk n + 1 takes volume n. Every disk holds 1457664 bytes; disk 1's volume is 1392128 bytes
// less the disk-one files, and the volume (as much of it as the archive fills), the layout and
// the disk-one files, each in whole 512-byte clusters, must fit the disk.
DWORD CTstkLayout::DiskSize(WORD volume, DWORD smallest) {
    if (volume > 0) return kTstkDiskSize;
    const LONG total = m_diskOneFiles->GetTotalSize(TRUE);
    if (total == -1) return 0;
    const DWORD diskOne = static_cast<DWORD>(total);
    // The 0 it returns is what BuildEvent takes as a refusal of the volume.
    auto tooBig = [] {
        TfxError("TSTKT_ERRLYTDISKONETOOBIG");
        return DWORD{0};
    };
    // The first test guards the subtraction, which is unsigned: disk-one files of 1392129 bytes
    // would otherwise leave 4294967295 instead of -1.
    if (diskOne > kTstkDiskOneVolume || kTstkDiskOneVolume - diskOne < smallest) return tooBig();
    const DWORD size = kTstkDiskOneVolume - diskOne;
    unsigned long long layoutSize = 60;
    // Mirrors what WriteFile puts out per entry: 28 bytes, a 2-byte length, the name and its zero.
    // A 10-character name adds 41.
    for (const TstkLayoutEntry& e : m_entries) layoutSize += kEntrySize + 2 + e.name.size() + 1;
    // The volume is no larger than the archive being split.
    const unsigned long long volumeBytes =
        std::min<unsigned long long>(size, kTstkArchivePrefix + m_operationTotal);
    unsigned long long used =
        static_cast<unsigned long long>(Clusters(volumeBytes)) + Clusters(layoutSize);
    // Each file is rounded by itself, since ten files of 100 bytes fill ten clusters, 5120 bytes,
    // and not the two that their sum would need.
    for (int i = 0; i < m_diskOneFiles->GetCount(); ++i) {
        CFileStatus status;
        if (TfxGetFileInfo(m_diskOneFiles->GetFullPath(i).c_str(), &status))
            used += Clusters(static_cast<DWORD>(status.m_size));
    }
    if (used > kTstkDiskSize) return tooBig();
    return size;
}

// The high half of the event is its kind; the low half is the operation or the volume number. The
// answer 0 refuses, and for a new volume any other answer is its size in bytes. Unknown kinds get
// 0.
DWORD CTstkLayout::BuildEvent(DWORD event, DWORD parameter) {
    const DWORD kind = event & 0xFFFF0000;
    const WORD low = static_cast<WORD>(event & 0xFFFF);
    switch (kind) {
        case TSTK_ARC_START: {
            // Operations other than the add only leave their total, which the progress events and
            // DiskSize use later.
            if (low != TSTK_OP_ADD) {
                m_operationTotal = parameter;
                return 1;
            }
            const LONG diskOne = m_diskOneFiles->GetTotalSize(TRUE);
            if (diskOne == -1) return 0;
            m_diskOneTotal = static_cast<DWORD>(diskOne);
            // The add weighs its own total and the following split or rename a hundredth of it, so
            // an add of 500000 gives 5000.
            SetWeights(parameter, parameter / 100);
            if (!NotifyClient(TSTK_LYT_BUILDSTART, m_progress.GetTotal())) return 0;
            m_progress.Start();
            return 1;
        }
        case TSTK_ARC_PROGRESS:
            if (low == TSTK_OP_ADD) {
                // The add's position is in the same units as its step weight and can be set
                // directly. Other operations are turned into a percentage of their total, so 300
                // of 1200 sets 25, and a zero total is passed over to avoid the division.
                m_progress.SetPosition(parameter);
            } else if (m_operationTotal != 0) {
                const double share = static_cast<double>(parameter) / m_operationTotal * 100.0;
                m_progress.SetStepPercent(static_cast<WORD>(std::min(share, 100.0)));
            }
            return NotifyClient(TSTK_LYT_PROGRESS, m_progress.GetAbsolutePosition());
        case TSTK_ARC_FILE:
            return EnterFile(LParamToPtr<char>(static_cast<LPARAM>(parameter)), nullptr) ? 1 : 0;
        case TSTK_ARC_NEWVOLUME: {
            auto* request = LParamToPtr<TstkVolumeRequest>(static_cast<LPARAM>(parameter));
            // Volumes count from 0 and disks from 1, so volume 0 goes to disk1 and is announced as
            // TSTK_LYT_DISK + 1.
            const std::string disk = "disk" + std::to_string(low + 1);
            m_diskDirectory = TstkJoinPath(m_directory, disk);
            // The size first: a first disk that cannot hold its files fails before anything of
            // it is made.
            const DWORD size = DiskSize(low, request->smallestSize);
            if (size == 0) return 0;
            CTfxDirectory directory;
            if (!directory.SetPath(m_diskDirectory.c_str(), TFX_DIR_CREATE)) return 0;
            const std::string path = TstkJoinPath(m_diskDirectory, TstkFileNameOf(request->path));
            // The path goes back through the request's fixed buffer; one too long is refused,
            // because cutting it would name another file.
            if (path.size() >= kTstkPathBuffer) {
                TfxError("ERR_TFXFILEBADPATH", path.c_str());
                return 0;
            }
            lstrcpyn(request->path, path.c_str(), kTstkPathBuffer);
            if (!NotifyClient(TSTK_LYT_DISK + low + 1, 0)) return 0;
            return size;
        }
        case TSTK_ARC_SPLITHEADER: {
            const std::string name = LParamToPtr<char>(static_cast<LPARAM>(parameter));
            // Entries are made during the add without a volume; the split fills it in here,
            // matching names exactly as they were entered.
            for (TstkLayoutEntry& e : m_entries)
                if (e.name == name) e.volume = low;
            return 1;
        }
        default:
            return 0;
    }
}

// Covers steps 2 to 5. The offsets must be assigned before the layout is written, and every entry
// must already have its volume.
BOOL CTstkLayout::WriteLayoutAndDiskOne(const std::string& directory) {
    if (!AssignNameOffsets(TRUE)) return FALSE;
    if (!WriteFile(TstkJoinPath(directory, "setup.lyt").c_str(), TRUE)) return FALSE;
    const DWORD weight = m_progress.GetStepWeight(5);
    for (int i = 0; i < m_diskOneFiles->GetCount(); ++i) {
        const std::string source = m_diskOneFiles->GetFullPath(i);
        const std::string target = TstkJoinPath(directory, TstkFileNameOf(source));
        CFileStatus status;
        if (!TfxGetFileInfo(source.c_str(), &status)) {
            TfxError("ERR_TFXFILENOTFOUND", source.c_str());
            return FALSE;
        }
        // A file that already lies at its target is not copied onto itself.
        if (lstrcmpi(target.c_str(), source.c_str()) != 0 &&
            !TfxCopyFile(source.c_str(), target.c_str()))
            return FALSE;
        // Each file advances the step by its share of the weight: with weight 2500 and 250000
        // bytes in all, a file of 100000 advances 1000. The product is formed in 64 bits because
        // weight times size can pass 32.
        if (m_diskOneTotal != 0)
            m_progress.Advance(static_cast<DWORD>(static_cast<unsigned long long>(weight) *
                                                  static_cast<DWORD>(status.m_size) /
                                                  m_diskOneTotal));
        if (!Progress()) return FALSE;
    }
    m_progress.NextStep();
    return TRUE;
}

// The archive is made whole as setup.stk first. For floppies it is then split into volumes and
// deleted; otherwise it is renamed to setup.000. Each half ends one progress step, so the layout
// starts at step 2.
BOOL CTstkLayout::BuildWithArchive(BOOL floppy) {
    m_layoutFlags = floppy ? TSTK_LAYOUT_PACKED | TSTK_LAYOUT_DISKS : TSTK_LAYOUT_PACKED;
    CTfxDirectory output;
    if (!output.SetPath(m_directory.c_str(), TFX_DIR_CREATE)) return FALSE;
    m_archivePath = TstkJoinPath(m_directory, "setup.stk");
    // An old setup.stk would carry its members into the image: one that cannot go fails the
    // run. None there is the usual case and no problem.
    if (TfxGetFileInfo(m_archivePath.c_str(), nullptr)) {
        if (unsigned err = _dos_unlink(m_archivePath.c_str())) {
            TfxReportDosError(err, m_archivePath.c_str(), nullptr, nullptr, nullptr);
            return FALSE;
        }
    }
    CTstkArchive archive(m_archivePath.c_str(), ArchiveEvent, this, FALSE);
    if (!archive.AddFiles(m_filesToLayOut)) return FALSE;
    m_progress.NextStep();
    if (floppy) {
        if (!archive.SplitIntoVolumes()) return FALSE;
        // Once the volumes exist the whole archive is no longer needed, and one that cannot be
        // deleted fails the build.
        if (unsigned err = _dos_unlink(m_archivePath.c_str())) {
            TfxReportDosError(err, m_archivePath.c_str(), nullptr, nullptr, nullptr);
            return FALSE;
        }
    } else {
        const std::string packed = TstkJoinPath(m_directory, "setup.000");
        if (!TfxRenameFile(m_archivePath.c_str(), packed.c_str())) return FALSE;
        // The member follows the rename, so it still names the file that exists.
        m_archivePath = packed;
    }
    m_progress.NextStep();
    std::string directory = m_directory;
    if (floppy) {
        // The layout and the disk-one files go on the first disk, beside volume 0.
        directory = TstkJoinPath(m_directory, "disk1");
        CTfxDirectory diskOne;
        if (!diskOne.SetPath(directory.c_str(), TFX_DIR_CREATE)) return FALSE;
    }
    return WriteLayoutAndDiskOne(directory);
}

BOOL CTstkLayout::BuildInPlace() {
    // Only a run with TSTK_RUN_NOSETUP marks the layout as in place; otherwise the flags stay 0.
    m_layoutFlags = (m_runFlags & TSTK_RUN_NOSETUP) ? TSTK_LAYOUT_INPLACE : 0;
    CTfxDirectory output;
    if (!output.SetPath(m_directory.c_str(), TFX_DIR_CREATE | TFX_DIR_PARENTS)) return FALSE;
    const LONG diskOne = m_diskOneFiles->GetTotalSize(TRUE);
    if (diskOne == -1) return FALSE;
    m_diskOneTotal = static_cast<DWORD>(diskOne);
    SetWeights(static_cast<DWORD>(m_filesToLayOut->GetTotalSize(FALSE)), 0);
    if (!NotifyClient(TSTK_LYT_BUILDSTART, m_progress.GetTotal())) return FALSE;
    m_progress.Start();
    for (int i = 0; i < m_filesToLayOut->GetCount(); ++i) {
        // The buffer has the full size because EnterFile writes its last byte and the client may
        // put a longer name into it.
        char name[kTstkPathBuffer] = {};
        lstrcpyn(name, m_filesToLayOut->GetName(i).c_str(), sizeof name);
        std::string source;
        if (!EnterFile(name, &source)) return FALSE;
        // AddEntry appends, so the last entry is the one just entered; the reference holds until
        // the next EnterFile.
        const TstkLayoutEntry& entry = m_entries.back();
        const std::string target = TstkJoinPath(m_directory, entry.name);
        // Source and target can be the same file when the image is built where the files already
        // lie; nothing is copied then.
        if (lstrcmpi(target.c_str(), source.c_str()) != 0) {
            CTfxDirectory directory;
            if (!directory.SetPath(TstkDirectoryOf(target).c_str(),
                                   TFX_DIR_CREATE | TFX_DIR_PARENTS) ||
                !TfxCopyFile(source.c_str(), target.c_str()))
                return FALSE;
        }
        m_progress.Advance(entry.size);
        if (!Progress()) return FALSE;
    }
    m_progress.NextStep();
    // Step 1, the split or rename, has no work here and weight 0, but it must be passed so that
    // the name offsets run as step 2.
    m_progress.NextStep();
    return WriteLayoutAndDiskOne(m_directory);
}

// Entries and names of an earlier run are dropped first, so a layout can be run again. The lists,
// the callback and its data are kept as plain pointers and must live through the run.
// TSTK_RUN_FLOPPY wins when both targets are given, and TSTK_RUN_PACK matters only without it.
BOOL CTstkLayout::Run(WORD runFlags, CTstkFileList* diskOneFiles, CTstkFileList* filesToLayOut,
                      TstkCallback callback, void* data) {
    m_diskOneFiles = diskOneFiles;
    m_filesToLayOut = filesToLayOut;
    m_callback = callback;
    m_callbackData = data;
    m_runFlags = runFlags;
    m_entries.clear();
    m_names.Clear();
    m_loaded = FALSE;
    m_installing = FALSE;
    if (!(runFlags & (TSTK_RUN_FLOPPY | TSTK_RUN_DIRECTORY))) {
        TfxError("TSTKT_ERRLYTBADFLAGS");
        return FALSE;
    }
    if (!diskOneFiles || !filesToLayOut) return FALSE;
    if (runFlags & TSTK_RUN_FLOPPY) return BuildWithArchive(TRUE);
    return (runFlags & TSTK_RUN_PACK) ? BuildWithArchive(FALSE) : BuildInPlace();
}

CTstkLayout* TstkCreateLayout(CTstkClient* client, LPCSTR directory) {
    CTstkCallFrame frame(client);
    if (!frame.Valid()) return nullptr;
    // Running out of memory becomes a raised error and null, so this exception does not leave the
    // interface.
    try {
        return new CTstkLayout(directory);
    } catch (const std::bad_alloc&) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return nullptr;
    }
}

BOOL TstkRunLayout(CTstkClient* client, CTstkLayout* layout, WORD flags,
                   CTstkFileList* diskOneFiles, CTstkFileList* filesToLayOut, TstkCallback callback,
                   void* callbackData) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !layout) return FALSE;
    return layout->Run(flags, diskOneFiles, filesToLayOut, callback, callbackData);
}

// The frame is made before the delete and ends after it, so the layout's destructor runs inside
// it.
void TstkDestroyLayout(CTstkClient* client, CTstkLayout* layout) {
    CTstkCallFrame frame(client);
    delete layout;
}
