// The program's file types in the registry (see file_types.h).
#include "app/file_types.h"

#include <string>

#include "platform/shell/registry.h"
#include "tfx/tfx_filesys.h"

namespace {

// Writes registry entries that tie file extensions to a description and to open commands.
// RegisterFileTypes builds a local table and passes its rows in order to RegisterFileType, which
// turns a row into default values below HKEY_CLASSES_ROOT through SetValue. Two rows may share an
// extension: the second writes the same progId and description again and adds its command under
// another key.
void SetValue(const std::string& key, const std::string& value) {
    RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                static_cast<DWORD>(value.size()));
}

}  // namespace

void RegisterFileType(LPCSTR extension, LPCSTR progId, LPCSTR description, LPCSTR command,
                      LPCSTR commandKey, BOOL ddeOpen) {
    SetValue(extension, progId);
    SetValue(progId, description);
    // The suffix comes after whatever arguments the command already has: "qvsyned.exe %2" is
    // stored as "qvsyned.exe %2 %1".
    SetValue(std::string(progId) + "\\" + commandKey, std::string(command) + " %1");
    if (ddeOpen) SetValue(std::string(progId) + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
}

void RegisterFileTypes() {
    const std::string program = TfxGetProgramPath();
    // Keeps the trailing backslash, so a bare file name can follow. Without a backslash, npos + 1
    // is 0 and dir is empty.
    const std::string dir = program.substr(0, program.find_last_of('\\') + 1);
    const std::string open = "shell\\open\\command", edit = "quorvel\\open\\command";
    struct Type {
        LPCSTR extension, progId, description;
        std::string command;
        // Refers to open or edit above, which outlive the table.
        const std::string& key;
        BOOL ddeOpen;
    };
    const Type types[] = {
        {".qvd", "Quorvel.StructureRules", "Quorvel Structure Rules", program, open, TRUE},
        {".qvh", "Quorvel.HyperLinkRules", "Quorvel HyperLink Rules", program, open, TRUE},
        {".qvc", "Quorvel.CommonWords", "Quorvel Common Words", dir + "qvcwded.exe %1\\..", open,
         TRUE},
        {".qvc", "Quorvel.CommonWords", "Quorvel Common Words", dir + "qvcwded.exe %2", edit,
         FALSE},
        {".qvm", "Quorvel.Synonyms", "Quorvel Synonyms", dir + "qvsyned.exe %1\\..", open, TRUE},
        {".qvm", "Quorvel.Synonyms", "Quorvel Synonyms", dir + "qvsyned.exe %2", edit, FALSE},
        {".qvx", "Quorvel.Index", "Quorvel Index", dir + "qvidxedt.exe", open, TRUE},
        {".qvx", "Quorvel.Index", "Quorvel Index", dir + "qvidxedt.exe /x %2", edit, FALSE},
    };
    for (const Type& t : types)
        RegisterFileType(t.extension, t.progId, t.description, t.command.c_str(), t.key.c_str(),
                         t.ddeOpen);
}
