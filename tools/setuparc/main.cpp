// setuparc: looks at and makes setup images through the setup toolkit's own calls.
//   setuparc list ARCHIVE                      one line per member: name, method, plain and
//                                              packed sizes, CRC-16, time, volume
//   setuparc extract ARCHIVE DIR               every member under DIR
//   setuparc create DIR ARCHIVE [--volume-size N]
//                                              every file under DIR, named relative to it; with
//                                              a volume size, split into volumes of N bytes
//                                              (ARCHIVE names volume 0, later ones take the
//                                              extensions 001, 002, ...)
//   setuparc layout FILE                       the flags and entries of a setup.lyt
// Paths are host paths, mapped into the DOS namespace; a split archive's later volumes are looked
// for beside volume 0. Errors go to standard error with the toolkit's message and exit status 1.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"
#include "setupkit/tstk_layout.h"
#include "tfx/tfx_error.h"

namespace {

const char* const kUsage =
    "usage: setuparc list ARCHIVE\n"
    "       setuparc extract ARCHIVE DIR\n"
    "       setuparc create DIR ARCHIVE [--volume-size N]\n"
    "       setuparc layout FILE\n";

CTfxError g_errors;

int Fail(const std::string& what) {
    std::fprintf(stderr, "setuparc: %s\n", AnsiToUtf8(what).c_str());
    return 1;
}

int FailWithError() {
    return Fail(g_errors.HasError() ? g_errors.GetText() : std::string("the operation failed"));
}

bool DosName(const char* host, std::string& dos) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(host, ec).lexically_normal().string();
    return !ec && dosns::ToDos(Utf8ToAnsi(absolute), dos);
}

std::string LocalTime(DWORD t) {
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm tm{};
    const std::tm* local = std::localtime(&value);
    if (!local) return "?";
    tm = *local;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Split archives: later volumes lie beside the first; a split being made names them after the
// archive given.
struct Owner {
    std::string archive;
    DWORD volumeSize = 0;
};

DWORD Callback(void* data, DWORD event, DWORD parameter) {
    auto* owner = static_cast<Owner*>(data);
    const DWORD kind = event & 0xFFFF0000;
    const WORD n = static_cast<WORD>(event & 0xFFFF);
    if (kind == TSTK_ARC_NEWVOLUME) {
        auto* request = LParamToPtr<TstkVolumeRequest>(static_cast<LPARAM>(parameter));
        lstrcpyn(request->path, CTstkArchive::VolumeName(owner->archive, n).c_str(),
                 kTstkPathBuffer);
        return owner->volumeSize;
    }
    if (kind == TSTK_ARC_MEMBER) return TSTK_MEMBER_EXTRACT;
    return 1;
}

int List(const std::string& path) {
    Owner owner{path};
    CTstkArchive archive(path.c_str(), Callback, &owner, FALSE);
    if (!archive.Open(path.c_str(), 0x20) || !archive.SeekFirstHeader()) return FailWithError();
    for (;;) {
        BOOL failed = FALSE;
        if (!archive.ReadMemberHeader(TSTK_OP_LIST, &failed)) {
            if (failed) return FailWithError();
            break;
        }
        const WORD volume = archive.GetVolumeNumber();
        std::printf("%s\t%s\t%lu\t%lu\t%04X\t%s\t%u\n", AnsiToUtf8(archive.GetMemberName()).c_str(),
                    archive.GetMethod().c_str(),
                    static_cast<unsigned long>(archive.GetUncompressedSize()),
                    static_cast<unsigned long>(archive.GetCompressedSize()),
                    static_cast<unsigned>(archive.GetMemberCrc()),
                    LocalTime(archive.GetMemberTime()).c_str(), static_cast<unsigned>(volume));
        if (!archive.SkipMemberData()) return FailWithError();
    }
    archive.Close();
    return 0;
}

int Extract(const std::string& path, const std::string& directory) {
    Owner owner{path};
    CTstkArchive archive(path.c_str(), Callback, &owner, FALSE);
    return archive.ExtractTo(directory.c_str()) ? 0 : FailWithError();
}

int Create(const std::string& directory, const std::string& path, DWORD volumeSize) {
    CTstkFileList list;
    list.SetBase(directory.c_str());
    if (!list.AddDirectory(directory.c_str())) return FailWithError();
    Owner owner{path, volumeSize};
    if (volumeSize == 0) {
        CTstkArchive archive(path.c_str(), Callback, &owner, FALSE);
        return archive.AddFiles(&list) ? 0 : FailWithError();
    }
    // Packed first into a work archive beside the volumes, then split.
    const std::string work = CTstkArchive::VolumeName(path, 0) + ".stk";
    CTstkArchive archive(work.c_str(), Callback, &owner, FALSE);
    const bool ok = archive.AddFiles(&list) && archive.SplitIntoVolumes();
    _dos_unlink(work.c_str());
    return ok ? 0 : FailWithError();
}

int Layout(const std::string& path) {
    const std::string directory = path.substr(0, path.find_last_of('\\'));
    CTstkLayout layout(directory.c_str());
    layout.SetLayoutPath(path);
    if (!layout.ReadFile()) return FailWithError();
    std::printf("flags\t%u\n", static_cast<unsigned>(layout.GetLayoutFlags()));
    for (const TstkLayoutEntry& e : layout.GetEntries()) {
        std::printf("%s\t%lu\t%s\t%02X\t%lu.%lu.%lu.%lu\t%u\t%lu\n", AnsiToUtf8(e.name).c_str(),
                    static_cast<unsigned long>(e.size), LocalTime(e.time).c_str(),
                    static_cast<unsigned>(e.attribute),
                    static_cast<unsigned long>(e.versionHigh >> 16),
                    static_cast<unsigned long>(e.versionHigh & 0xFFFF),
                    static_cast<unsigned long>(e.versionLow >> 16),
                    static_cast<unsigned long>(e.versionLow & 0xFFFF),
                    static_cast<unsigned>(e.volume), static_cast<unsigned long>(e.destination));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CTfxErrorScope scope(&g_errors);
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = argv[1];
    std::string first;
    if (!DosName(argv[2], first)) return Fail(std::string(argv[2]) + ": the path has no DOS name");
    if (command == "list" && argc == 3) return List(first);
    if (command == "layout" && argc == 3) return Layout(first);
    std::string second;
    if (argc >= 4 && !DosName(argv[3], second))
        return Fail(std::string(argv[3]) + ": the path has no DOS name");
    if (command == "extract" && argc == 4) return Extract(first, second);
    if (command == "create" && (argc == 4 || argc == 6)) {
        DWORD volumeSize = 0;
        if (argc == 6) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[5], &end, 10);
            if (std::string(argv[4]) != "--volume-size" || *end || n < kTstkSmallestVolume ||
                n > 0xFFFFFFFFul)
                return Fail("the volume size must be a number of bytes from 1086 up");
            volumeSize = static_cast<DWORD>(n);
        }
        return Create(first, second, volumeSize);
    }
    std::fputs(kUsage, stderr);
    return 1;
}
