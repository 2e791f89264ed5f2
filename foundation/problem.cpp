// The problem record's setters, the message box that shows it, and the reading of the sibling
// libraries' last errors. Texts are filled by substituting the arguments for %s placeholders
// only, so a per-cent sign in a file name or a library's text is shown as it is.
#include "foundation/problem.h"

#include <cstring>

#include "engine/context/rule_context.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/libs/qvcmp/qvcmp.h"
#include "platform/libs/qvftr/qvftr.h"
#include "platform/libs/qvlib/qvlib.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvstl/qvstl.h"
#include "platform/res/resource.h"
#include "platform/user/user.h"
#include "tfx/tfx_error.h"

// There is one record for the whole program, and each setter overwrites the last problem, so its
// text must be shown or copied before another failure is recorded.
CProblem theProblem;

namespace {

constexpr char kPropagateKey[] = "TFXPROPAGATE";
constexpr char kCaption[] = "Quorvel Author";
constexpr UINT kUnknownProblem = 2004;
constexpr UINT kNotProjectFile = 2211;
constexpr UINT kCannotCreate = 2212;
// The link library's code that is replaced by one of the program's own problems, 2211 or 2212, in
// SetProblemFromLibrary.
constexpr SHORT kLinkNoProject = 128;

// Not owned: whoever registers the frame must take it out again before the frame is destroyed.
IProblemFrame* g_frame = nullptr;

std::string Cut(std::string text) {
    if (text.size() > static_cast<size_t>(kProblemTextMax)) text.resize(kProblemTextMax);
    return text;
}

// The buffer has one byte more than the longest text, for the NUL. A length of 0 counts as
// failure, so an empty string resource is treated like a missing one.
bool LoadProblemString(UINT id, std::string& text) {
    char buffer[kProblemTextMax + 1];
    if (LoadString(nullptr, id, buffer, sizeof buffer) <= 0) return false;
    text = buffer;
    return true;
}

// Arguments are used in order and their text is not scanned again: "%s to %s" with "A%s" and "B"
// gives "A%s to B". A null argument uses up its placeholder and leaves nothing, as does a fourth
// placeholder; any other per-cent sign is copied.
std::string Fill(const std::string& templ, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    LPCSTR args[] = {a1, a2, a3};
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '%' && i + 1 < templ.size() && templ[i + 1] == 's') {
            LPCSTR arg = next < 3 ? args[next] : nullptr;
            ++next;
            if (arg) out += arg;
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

// The handler's OnError may copy the text back into the record while it is raised, so it is
// raised from a copy.
void Propagate() {
    const std::string text = theProblem.m_text;
    TfxSetError(kPropagateKey, text.c_str());
}

// A text buffer of 512 bytes, as the libraries fill it; the text ends at its first NUL.
struct LibraryText {
    char buffer[kProblemTextMax] = {};
    // The search for the NUL stops at the buffer's end, so a text that fills all 512 bytes without
    // a terminator is still read within bounds.
    std::string Text() const { return std::string(buffer, strnlen(buffer, sizeof buffer)); }
};

}  // namespace

IProblemFrame* SetProblemFrame(IProblemFrame* frame) {
    IProblemFrame* previous = g_frame;
    g_frame = frame;
    return previous;
}

// The code stays the id asked for even when its string cannot be loaded and the text of 2004 or
// the fixed sentence stands in. The record is complete before the error is raised, because the
// handler may read it.
void SetProblem(UINT id, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    theProblem.m_code = static_cast<SHORT>(id);
    std::string templ;
    if (LoadProblemString(id, templ))
        theProblem.m_text = Cut(Fill(templ, a1, a2, a3));
    else if (LoadProblemString(kUnknownProblem, templ))
        theProblem.m_text = templ;
    else
        theProblem.m_text = "(Could not load problem description.)";
    // Code 9999 marks a text that already came from a Tfx error, so it is not raised a second
    // time.
    if (id != static_cast<UINT>(kTfxProblemCode)) Propagate();
}

void SetProblemText(SHORT code, LPCSTR text, BOOL propagate) {
    theProblem.m_code = code;
    theProblem.m_text = Cut(text ? text : "");
    if (propagate) Propagate();
}

// Each case fills in code and text, and the common end raises them once. An unknown component
// changes nothing in the record, so the text already there is raised again.
void SetProblemFromLibrary(int component, DWORD handle) {
    LibraryText text;
    switch (component) {
        case kProblemCompiler:
            theProblem.m_code = QVCMPLASTERRORCODE(handle);
            QVCMPLASTERRORMSG(handle, text.buffer, kProblemTextMax);
            theProblem.m_text = text.Text();
            break;
        case kProblemLinkDatabase:
            theProblem.m_code = QVLNKLASTERRORCODE(handle);
            // The stored argument decides the text: with one, problem 2211 names it, otherwise
            // 2212 is set. SetProblem has then raised the error itself, so the function returns at
            // once; going on would raise it twice.
            if (theProblem.m_code == kLinkNoProject) {
                if (!theProblem.m_argument.empty())
                    SetProblem(kNotProjectFile, theProblem.m_argument.c_str());
                else
                    SetProblem(kCannotCreate);
                return;
            }
            QVLNKLASTERRORMSG(handle, text.buffer, kProblemTextMax);
            theProblem.m_text = text.Text();
            break;
        case kProblemConcordance:
            theProblem.m_code = QVFTRLASTERRORCODE(handle);
            QVFTRLASTERRORMSG(handle, text.buffer, kProblemTextMax);
            theProblem.m_text = text.Text();
            break;
        case kProblemLibrary: {
            theProblem.m_code = QVLIBGETLASTERRORCODE();
            // This library hands out a pointer to its text instead of filling a buffer, so the
            // length is limited by Cut and a null pointer becomes an empty text.
            LPCSTR owned = QVLIBGETLASTERROR();
            theProblem.m_text = Cut(owned ? owned : "");
            break;
        }
        case kProblemStyleFile:
            theProblem.m_code = QVSTLLASTERRORCODE(handle);
            QVSTLLASTERRORMSG(handle, text.buffer, kProblemTextMax);
            theProblem.m_text = text.Text();
            break;
        default:
            // No component of that number (a rule context is read only when given as one).
            break;
    }
    Propagate();
}

// Only component 5 reads the context; any other number goes to the handle form with handle 0.
void SetProblemFromLibrary(int component, RuleContext& context) {
    if (component != kProblemRuleContext) {
        SetProblemFromLibrary(component, DWORD{0});
        return;
    }
    LibraryText text;
    theProblem.m_code = static_cast<SHORT>(GetRuleErrorCode(&context));
    GetRuleErrorText(&context, text.buffer, kProblemTextMax);
    theProblem.m_text = text.Text();
    Propagate();
}

void SetFileProblem(const CFileException& exception, LPCSTR path) {
    theProblem.m_path = AnsiUpperString(path ? path : "");
    // The problem number follows from the exception's cause: file not found, cause 2, gives 2129.
    // A new cause therefore needs a string at the matching number.
    SetProblem(static_cast<UINT>(2127 + exception.m_cause), theProblem.m_path.c_str());
}

// Call this only after a failure: every code not listed, 0 included, sets problem 2000. The path
// is used for codes 1 and 2 alone.
void SetWordIndexProblem(int result, LPCSTR path) {
    switch (result) {
        case 1:  // input/output failure
        case 2:  // bad file
            SetProblem(2128, path);
            break;
        case 4:  // out of memory
            SetProblem(2001);
            break;
        default:
            SetProblem(2000);
            break;
    }
}

void SetProblemArgument(LPCSTR text) {
    theProblem.m_argument = text ? text : "";
}

SHORT GetProblemCode() {
    return theProblem.m_code;
}

// The pointer refers to the record's own text and is valid only until the next problem is set.
LPCSTR GetProblemText() {
    return theProblem.m_text.c_str();
}

void ShowProblem() {
    IProblemFrame* frame = g_frame;
    HWND owner = nullptr;
    BOOL wasOnTop = FALSE;
    if (frame) {
        // The frame's state is read before MakeTopmost changes it, so that it can be put back once
        // the box is closed. Without a frame the box has no owner.
        wasOnTop = frame->IsAlwaysOnTop();
        frame->MakeTopmost();
        owner = frame->GetLastActivePopup();
    }
    MessageBox(owner, theProblem.m_text.c_str(), kCaption, MB_OK | MB_ICONSTOP);
    if (frame) frame->SetAlwaysOnTop(wasOnTop);
}

// The error is raised on the handler before the box appears, since SetProblem does both its steps
// first.
void ReportProblem(UINT id, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    SetProblem(id, a1, a2, a3);
    ShowProblem();
}

void ReportLibraryProblem(int component, DWORD handle) {
    SetProblemFromLibrary(component, handle);
    ShowProblem();
}

void ReportLibraryProblem(int component, RuleContext& context) {
    SetProblemFromLibrary(component, context);
    ShowProblem();
}

void SetupProblemCallback(LPCSTR key, LPCSTR text) {
    // The raise comes first because the application's handler may copy the error into the record;
    // the next call then settles code and text, without raising again.
    TfxSetError(key, text);
    SetProblemText(kTfxProblemCode, text, FALSE);
}
