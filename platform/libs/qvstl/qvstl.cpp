// QVSTL's stand-in (see qvstl.h): the registered handles, the installed style-table source, the
// style file written into a work file beside the output and put in its place in one step, and the
// last error per handle.
#include "platform/libs/qvstl/qvstl.h"

#include <set>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "platform/libs/last_error.h"

namespace {

// Hands out handles and, for a valid one, writes an INI text of the paragraph styles that an
// installed source reads from an RTF document. QVSTLREGISTER needs a source and must come first;
// QVSTLCREATESTYLEFILE then checks the handle, reads the styles, builds the whole text in memory
// and replaces the output through a work file. Each attempt records its outcome under the handle,
// success as code 0. The calls share the single Library that State() holds.
struct Library {
    HandleLastErrors errors;
    std::set<DWORD> handles;
    DWORD nextHandle = 1;
    StyleTableSource* source = nullptr;
};

Library& State() {
    static Library library;
    return library;
}

// Whether the profile functions read "name=..." back as the key name.
bool ReadsBackAsKey(const std::string& name) {
    if (name.empty() || name.front() == '[' || name.front() == ';') return false;
    if (name.find('=') != std::string::npos) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !blank(name.front()) && !blank(name.back());
}

std::string StyleFileText(const std::vector<StyleTableEntry>& styles) {
    std::string text = "[ParagraphStyles]\r\n";
    std::set<std::string> written;  // upper-case forms
    for (const StyleTableEntry& style : styles) {
        // The name test runs first, so a rejected name never enters the set. For "Body" followed
        // by "BODY" the second insert fails, and the file keeps the first spelling and its number.
        if (!ReadsBackAsKey(style.name) || !written.insert(AnsiUpperString(style.name)).second)
            continue;
        text += style.name + "=" + std::to_string(style.number) + "\r\n";
    }
    return text;
}

// The text put in place of path whole; false with nothing changed when it cannot be.
bool ReplaceWhole(LPCSTR path, const std::string& text) {
    std::string work;
    int handle = -1;
    if (CreateWorkFile(path, "~stl", &work, &handle) != 0) return false;
    unsigned written = 0;
    bool ok = _dos_write(handle, text.data(), static_cast<unsigned>(text.size()), &written) == 0 &&
              written == text.size();
    // The close stands before the && so that the handle is released even after a failed write. A
    // failing close also counts as a failed write.
    ok = _dos_close(handle) == 0 && ok;
    if (ok && ReplaceFile(work.c_str(), path) == 0) return true;
    _dos_unlink(work.c_str());
    return false;
}

}  // namespace

StyleTableSource* SetStyleTableSource(StyleTableSource* source) {
    StyleTableSource* previous = State().source;
    State().source = source;
    return previous;
}

DWORD QVSTLREGISTER() {
    Library& library = State();
    if (!library.source) {
        library.errors.Set(0, kQvstlNoSource, "The style-file library is not available.");
        return 0;
    }
    DWORD handle = library.nextHandle++;
    // 0 is the failure result of this call, so the counter steps over it when it wraps.
    if (library.nextHandle == 0) library.nextHandle = 1;
    library.handles.insert(handle);
    library.errors.Set(handle, 0, nullptr);
    return handle;
}

BOOL QVSTLCREATESTYLEFILE(DWORD handle, LPCSTR rtfPath, LPCSTR outputPath) {
    Library& library = State();
    // The source is tested again because SetStyleTableSource can remove it after the handle was
    // given out; that case reports the same code as an unknown handle.
    if (!library.handles.count(handle) || !library.source) {
        library.errors.Set(handle, kQvstlUnknownHandle,
                           "The style-file library handle is not valid.");
        return FALSE;
    }
    std::vector<StyleTableEntry> styles;
    std::string message;
    // A null path stops before the reader runs, so its error carries an empty text.
    if (!rtfPath || !library.source->ReadParagraphStyles(rtfPath, &styles, &message)) {
        library.errors.Set(handle, kQvstlUnreadableRtf, message.c_str());
        return FALSE;
    }
    if (!outputPath || !*outputPath || !ReplaceWhole(outputPath, StyleFileText(styles))) {
        // A null outputPath is swapped for "" because a std::string must not be built from null.
        std::string text =
            "Couldn't write the style file " + std::string(outputPath ? outputPath : "") + ".";
        library.errors.Set(handle, kQvstlCannotWrite, text.c_str());
        return FALSE;
    }
    library.errors.Set(handle, 0, nullptr);
    return TRUE;
}

void QVSTLDEREGISTER(DWORD handle) {
    State().handles.erase(handle);
    State().errors.Set(handle, 0, nullptr);
}

SHORT QVSTLLASTERRORCODE(DWORD handle) {
    return State().errors.Code(handle);
}

BOOL QVSTLLASTERRORMSG(DWORD handle, LPSTR buffer, int size) {
    return State().errors.Text(handle, buffer, size);
}

void QvstlSetLastError(DWORD handle, SHORT code, LPCSTR text) {
    State().errors.Set(handle, code, text);
}
