// The problem record: the program's one current problem (a code, the text the user will see, an
// argument and a path). The program's own code (outside Tfx) reports a failure by setting the
// problem and returning failure; the level that gave the command shows it. Setting a problem also
// raises it on the current Tfx handler under "TFXPROPAGATE", so code that tests the handler sees
// the failure, and the application's handler copies every Tfx error back here with code 9999.
// Texts come from the program's string table, from the sibling libraries' last errors or from a
// rule context. Null string arguments are allowed everywhere.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CFileException;
struct RuleContext;

constexpr int kProblemTextMax = 512;     // longest problem text kept
constexpr SHORT kTfxProblemCode = 9999;  // a problem that came from a Tfx error

class CProblem {
public:
    SHORT m_code = 0;
    std::string m_text;      // at most 512 bytes
    std::string m_argument;  // the project file for a later link-database failure
    std::string m_path;      // the upper-cased path of the last file problem
};

extern CProblem theProblem;

// The sibling libraries (and the rule context) SetProblemFromLibrary reads the last error of.
enum ProblemComponent {
    kProblemCompiler = 1,      // QVCMP400, by handle
    kProblemLinkDatabase = 2,  // QVLNK, by handle
    kProblemConcordance = 4,   // QVFTR321, by handle
    kProblemRuleContext = 5,   // a rule context
    kProblemLibrary = 6,       // QVLIB400, no handle
    kProblemStyleFile = 7,     // QVSTL320, by handle
};

// The main frame as the problem box needs it; the frame registers itself while it exists.
class IProblemFrame {
public:
    virtual ~IProblemFrame() = default;
    virtual BOOL IsAlwaysOnTop() = 0;
    // Places the frame topmost or not (without moving or sizing it) and activates its last
    // active pop-up.
    virtual void SetAlwaysOnTop(BOOL on) = 0;
    // Places the frame topmost without moving, sizing or activating it.
    virtual void MakeTopmost() = 0;
    virtual HWND GetLastActivePopup() = 0;
};
// Null when there is no main frame. Returns the previous frame.
IProblemFrame* SetProblemFrame(IProblemFrame* frame);

// Sets the problem from string id, its %s placeholders filled with a1, a2, a3, and raises
// "TFXPROPAGATE" with the text (unless id is 9999).
void SetProblem(UINT id, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr, LPCSTR a3 = nullptr);
// Sets code and text; raises "TFXPROPAGATE" only when propagate is non-zero.
void SetProblemText(SHORT code, LPCSTR text, BOOL propagate);
// Sets the problem from a sibling library's last error on handle.
void SetProblemFromLibrary(int component, DWORD handle);
// The same for component 5, whose "handle" is a rule context (a reference, so that a literal 0
// handle stays unambiguous).
void SetProblemFromLibrary(int component, RuleContext& context);
// The problem for a framework file exception on path.
void SetFileProblem(const CFileException& exception, LPCSTR path);
// The problem for a word-index result code.
void SetWordIndexProblem(int result, LPCSTR path);
void SetProblemArgument(LPCSTR text);

SHORT GetProblemCode();
LPCSTR GetProblemText();

// Shows the text in a stop box captioned "Quorvel Author", owned by the main frame's last active
// pop-up, with the frame made topmost around the box.
void ShowProblem();
void ReportProblem(UINT id, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr, LPCSTR a3 = nullptr);
void ReportLibraryProblem(int component, DWORD handle);
void ReportLibraryProblem(int component, RuleContext& context);

// The setup toolkit's error callback: raises key with text as its message, then sets the problem
// to 9999 and text without raising again.
void SetupProblemCallback(LPCSTR key, LPCSTR text);
