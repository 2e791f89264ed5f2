// The fake peer's installer lines (see fake_peer.h): what a program started by another one sees
// of its start, the query and end messages it exchanges with a window found by title, the file it
// leaves behind, and its end.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/kernel/crt.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/fake_peer.h"
#include "platform/user/lparam_ptr.h"
#include "platform/user/window.h"

namespace qvtest {
namespace {

// The DOS path of the host's current directory, "?" when it has none.
std::string CurrentDirectory() {
    // A path that does not fit in the 4096 bytes makes getcwd return null, which ends in the same
    // "?" as a path with no DOS form.
    char host[4096];
    std::string dos;
    if (!::getcwd(host, sizeof host) || !dosns::ToDos(host, dos)) return "?";
    return dos;
}

// Records one "cwd" line, then one "file" line per entry with its attributes, date, time and size.
// The lines are gathered first and sorted, so the record does not depend on the order in which the
// directory is listed.
void RecordDirectory(FakePeerScript& peer) {
    const std::string dir = CurrentDirectory();
    peer.Record("cwd " + QuoteForRecord(dir));
    std::vector<std::string> files;
    find_t found{};
    const std::string pattern = dir + "\\*.*";
    // A DOS search leaves out hidden files, system files and subdirectories unless their bits are
    // in the mask.
    const unsigned all = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;
    for (unsigned r = _dos_findfirst(pattern.c_str(), all, &found); r == 0;
         r = _dos_findnext(&found)) {
        const std::string name = found.name;
        if (name == "." || name == "..") continue;
        files.push_back("file " + QuoteForRecord(name) + " " + std::to_string(found.attrib) + " " +
                        std::to_string(found.wr_date) + " " + std::to_string(found.wr_time) + " " +
                        std::to_string(found.size));
    }
    _dos_findclose(&found);
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) peer.Record(f);
}

}  // namespace

// Carries out the lines in script order. Each action records its outcome, and a failed one does
// not stop those after it.
void FakePeerScript::RunInstallerLines() {
    bool exit = false;
    for (const auto& w : installerLines_) {
        if (w[0] == "record-directory") {
            RecordDirectory(*this);
        } else if (w[0] == "send-buffer") {
            const UINT msg = RegisterWindowMessage(w[2].c_str());
            const int bytes = std::atoi(w[3].c_str());
            HWND target = FindWindow(nullptr, w[1].c_str());
            if (!target) {
                Record("sent " + w[2] + " no-window");
                // Nothing is declared or sent without a target, and the next line goes on.
                continue;
            }
            // The message number is known only at run time, so its lParam is declared as an in-out
            // block of this size before the send.
            DeclareMessagePayload(msg, PayloadKind::InOutBuffer, static_cast<WORD>(bytes));
            // The block has one zero byte more than is declared: for 4 it holds 5. An answer that
            // fills all 4 bytes is thus still terminated when it is read back as a string below.
            std::vector<char> buffer(static_cast<std::size_t>(bytes) + 1, '\0');
            const LRESULT answer = SendMessage(target, msg, 0, LParamOf(buffer.data()));
            Record("sent " + w[2] + " " + std::to_string(answer) + " " +
                   QuoteForRecord(std::string(buffer.data())));
        } else if (w[0] == "post") {
            const UINT msg = RegisterWindowMessage(w[2].c_str());
            HWND target = FindWindow(nullptr, w[1].c_str());
            // A missing window and a refused post both record "failed", as the post is not tried
            // without a target.
            const BOOL posted =
                target && PostMessage(target, msg, static_cast<WPARAM>(std::atoi(w[3].c_str())), 0);
            Record("posted " + w[2] + " " + w[3] + (posted ? " ok" : " failed"));
        } else if (w[0] == "write-file") {
            FILE* f = crt::fopen(w[1].c_str(), "wb");
            // A file that cannot be opened and a short write both count as failure. The bytes are
            // written as they stand, with no line end added.
            const bool ok = f && std::fwrite(w[2].data(), 1, w[2].size(), f) == w[2].size();
            if (f) std::fclose(f);
            Record((ok ? "wrote " : "write-failed ") + QuoteForRecord(w[1]));
        } else if (w[0] == "exit") {
            exit = true;
        }
    }
    // The quit is posted after the loop, so lines that follow "exit" in the script are still
    // carried out.
    if (exit) PostQuitMessage(0);
}

}  // namespace qvtest
