// The writer of compiled text files in the layout of QVT.md: the 20-byte head, the node name
// records with their texts, the node table and the group array, all little-endian, assembled in
// memory and written through a work file and the kernel's one-step replace.
#include <string>
#include <vector>

#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/qvcmp/qvcmp.h"

namespace {

// Checks the nodes and groups, builds the whole file in one string, then puts it on disk. Node
// records go first, and their offsets are remembered because the node table and the group array
// point back to them. The head is reserved as zeros and patched last, once both offsets are known.
// One node "A" with text "hi" takes 15 bytes at offset 20, so the table starts at 35, the groups
// at 48, and without groups the file ends at 52.
constexpr size_t kHeadSize = 20;
constexpr BYTE kTypePlain = 'V';

// Overwrites four bytes in place, low byte first; at + 4 must not pass the end of out.
void PutU32(std::string& out, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

void AppendU32(std::string& out, DWORD v) {
    out.append(4, '\0');
    PutU32(out, out.size() - 4, v);
}

}  // namespace

BOOL QvcmpWriteTextFile(LPCSTR path, const std::vector<QvcmpTextNode>& nodes,
                        const std::vector<DWORD>& groupStarts) {
    for (const QvcmpTextNode& n : nodes)
        if (n.name.empty() || n.name.size() > QVCMP_MAX_NODE_NAME ||
            n.name.find('\0') != std::string::npos)
            return FALSE;
    // Starts must strictly increase, so a repeated one is refused; with no nodes, no group can
    // pass.
    for (size_t g = 0; g < groupStarts.size(); ++g)
        if (groupStarts[g] >= nodes.size() || (g > 0 && groupStarts[g] <= groupStarts[g - 1]))
            return FALSE;

    std::string out;
    std::vector<DWORD> recordOffsets;
    try {
        out.assign(kHeadSize, '\0');
        out[12] = static_cast<char>(kTypePlain);
        for (const QvcmpTextNode& n : nodes) {
            recordOffsets.push_back(static_cast<DWORD>(out.size()));
            out +=
                "\x1D"
                "S";
            out += n.name;
            out += '\0';
            // Each value byte, low one first, follows a 0x1C byte: 0x0102 gives 1C 02 1C 01 1C 00
            // 1C 00.
            for (int i = 0; i < 4; ++i) {
                out += '\x1C';
                out += static_cast<char>(n.value >> (8 * i));
            }
            out += '\x1E';
            out += n.text;
        }
        const DWORD table = static_cast<DWORD>(out.size());
        AppendU32(out, static_cast<DWORD>(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i) {
            AppendU32(out, recordOffsets[i]);
            AppendU32(out, nodes[i].second);
            out += static_cast<char>(nodes[i].flags);
        }
        const DWORD groups = static_cast<DWORD>(out.size());
        AppendU32(out, static_cast<DWORD>(groupStarts.size()));
        // A group is stored as the file offset of its first node's record, not as the node number.
        for (DWORD start : groupStarts) AppendU32(out, recordOffsets[start]);
        PutU32(out, 0, table);
        PutU32(out, 8, groups);
    } catch (const std::bad_alloc&) {
        // No work file exists yet, so there is nothing to remove.
        return FALSE;
    }

    std::string work;
    int handle = -1;
    if (CreateWorkFile(path, "~QVT", &work, &handle) != 0) return FALSE;
    unsigned written = 0;
    // A short write can still answer 0, so the byte count is checked too.
    bool ok = _dos_write(handle, out.data(), static_cast<unsigned>(out.size()), &written) == 0 &&
              written == out.size();
    // The file is closed on success and failure alike, and before the replace that needs it
    // complete.
    if (_dos_close(handle) != 0) ok = false;
    if (ok && ReplaceFile(work.c_str(), path) != 0) ok = false;
    if (!ok) _dos_unlink(work.c_str());
    return ok ? TRUE : FALSE;
}
