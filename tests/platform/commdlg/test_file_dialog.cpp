// The file dialog made from a template (filedlg.rc): the standard controls filled from the
// directory and the filter, OK applying a pattern, opening a directory or ending with a file, the
// lists and combo boxes driven as a person drives them, the hook's place in front of the dialog,
// a template given as a memory block, and the directory left current afterwards.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/dlgs.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/memory.h"
#include "platform/res/resource.h"
#include "platform/res/template_codec.h"
#include "platform/res/templates.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"

namespace {

using qvtest::ScriptedUser;

// WhenDialog finds its script by this id, and the last test expects the number inside a failure
// text, "114 [Pick a Book]", so a change here has to be made there too.
constexpr WORD kFilesTemplate = 114;
constexpr WORD kDirectoryTemplate = 1536;
// The tests use this edit control purely as a place to put the focus: away from lst2, so that OK
// is not taken as opening the selected directory.
constexpr int kDirectoryEdit = 1013;

// Pairs of description and pattern, each string ended by a zero byte and the list by an empty
// string. Treating it as an ordinary C string would cut it after the first description.
// nFilterIndex counts the pairs from 1, so "All Files" is 2.
const char kFilter[] = "Documents (*.doc;*.rtf)\0*.doc;*.rtf\0All Files (*.*)\0*.*\0\0";

std::string Text(HWND dialog, int id) {
    char buffer[256] = "";
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// The items of a list box (or of a combo box's list), joined by commas.
std::string Items(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    char cls[16] = "";
    GetClassName(c, cls, sizeof cls);
    // List boxes and combo boxes use different message numbers for the same questions, so the
    // class name decides which set is sent. The comparison is case-sensitive and relies on the
    // class name coming back in capitals.
    bool combo = std::string(cls) == "COMBOBOX";
    // A count of zero or below skips the loop and gives "", which is what the flow cases write for
    // an empty list.
    LRESULT n = SendMessage(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    std::string all;
    for (LRESULT i = 0; i < n; ++i) {
        char item[128] = "";
        SendMessage(c, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), item);
        all += (i ? "," : "") + std::string(item);
    }
    return all;
}

// Asks the DOS namespace and not the dialog. The path comes back in capitals ("C:\\PROJ"), while
// the dialog shows lower case ("c:\\proj"), which is why the expectations below differ in case.
std::string CurrentDir() {
    std::string dir;
    dosns::GetCurrentDir(dosns::GetCurrentDrive(), dir);
    return dir;
}

// Gives the tests a small directory tree and a structure filled for the template. The directories
// hold different files, so the contents of lst1 show which directory the dialog has open.
class FileDialogTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents come before their children because _dos_mkdir makes a single level at a time.
        for (const char* d :
             {"C:\\PROJ", "C:\\PROJ\\SOURCE", "C:\\PROJ\\SOURCE\\SUB", "C:\\PROJ\\SOURCE\\ART"})
            ASSERT_EQ(_dos_mkdir(d), 0u) << d;
        // With the first filter, SOURCE shows a.rtf and b.doc, SUB shows deep.doc, and PROJ shows
        // nothing, since README.TXT matches neither *.doc nor *.rtf.
        for (const char* f :
             {"C:\\PROJ\\README.TXT", "C:\\PROJ\\SOURCE\\A.RTF", "C:\\PROJ\\SOURCE\\B.DOC",
              "C:\\PROJ\\SOURCE\\NOTES.TXT", "C:\\PROJ\\SOURCE\\SUB\\DEEP.DOC"}) {
            int h = -1;
            ASSERT_EQ(_dos_creat(f, 0, &h), 0u) << f;
            // The files are needed just as directory entries, so they stay empty and no handle is
            // left open while the dialog runs.
            _dos_close(h);
        }
    }

    // The structure points into the fixture (file_) and at kFilter and does not own either, so it
    // must not be used after the test ends. Fields not set here are zero, which leaves the title
    // and the hook out until a test adds them.
    OPENFILENAME Ofn(DWORD flags, WORD templateId = kFilesTemplate) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hInstance = GetProgramInstance();
        ofn.lpTemplateName = MAKEINTRESOURCE(templateId);
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        // The dialog writes its answer here. The buffer starts empty and is shared by successive
        // calls within a test, so a test that checks for "no change" must put a known text in
        // first.
        ofn.lpstrFile = file_;
        ofn.nMaxFile = sizeof file_;
        ofn.lpstrInitialDir = "C:\\PROJ\\SOURCE";
        ofn.Flags = flags | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
        return ofn;
    }

    // Must stay declared before user_, which is initialised from it; members are constructed in
    // the order of declaration.
    qvtest::Sandbox sandbox_;
    ScriptedUser& user_ = sandbox_.User();
    char file_[128] = "";
};

TEST_F(FileDialogTemplateTest, FillsTheStandardControlsOfTheTemplate) {
    OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
    ofn.lpstrTitle = "Add/Remove Files";
    // The script is registered first because GetOpenFileName is modal: the handler runs inside
    // that call, and the call returns after the handler has ended the dialog.
    user_.WhenDialog(kFilesTemplate, [](HWND d) {
        char caption[64] = "";
        GetWindowText(d, caption, sizeof caption);
        EXPECT_STREQ(caption, "Add/Remove Files");
        EXPECT_EQ(Items(d, lst1), "a.rtf,b.doc");
        EXPECT_EQ(Items(d, lst2), "c:\\,proj,source,art,sub");
        EXPECT_EQ(SendDlgItemMessage(d, lst2, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(Text(d, stc1), "c:\\proj\\source");
        EXPECT_EQ(Items(d, cmb1), "Documents (*.doc;*.rtf),All Files (*.*)");
        EXPECT_EQ(SendDlgItemMessage(d, cmb1, CB_GETCURSEL, 0, 0), 0);
        // Looks for c: anywhere in the list, so other drives may be listed as well; the check
        // after it pins down the selected one.
        EXPECT_NE(Items(d, cmb2).find("c:"), std::string::npos);
        char drive[8] = "";
        SendDlgItemMessage(d, cmb2, CB_GETLBTEXT, SendDlgItemMessage(d, cmb2, CB_GETCURSEL, 0, 0),
                           drive);
        EXPECT_STREQ(drive, "c:");
        EXPECT_EQ(Text(d, edt1), "*.doc;*.rtf");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, edt1));
        EXPECT_EQ(CurrentDir(), "C:\\PROJ\\SOURCE");  // the dialog's directory is the current one
        ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Cancel and failure both make GetOpenFileName return FALSE; the extended error of 0 is what
    // tells a cancel from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(user_.Dialogs().size(), 1u);
    EXPECT_EQ(user_.Dialogs()[0].caption, "Add/Remove Files");
}

// One thing the person does in the dialog, and what the dialog shows afterwards (null: not
// checked).
struct Step {
    // The numeric value appears in failure messages: TypeAndOk with "a.rtf" is reported as "0
    // a.rtf".
    enum Op { TypeAndOk, PickType, OpenDirectory, OpenFile, SelectFile, Ok, Cancel } op;
    // The name to type or the list item to act on. Ok and Cancel leave it null.
    const char* text = nullptr;
    const char* directory = nullptr;  // stc1
    // Null skips the check, while "" demands an empty list, as after opening c:\\proj with the
    // document filter.
    const char* files = nullptr;      // lst1
    const char* edit = nullptr;       // edt1
};

// One run of the dialog from opening to its return. The table fills it by position, so fields
// cannot be reordered or inserted without changing every row.
struct FlowCase {
    const char* behaviour;
    bool save;
    DWORD flags;
    std::vector<Step> steps;
    // Handed to ExpectBox before the dialog opens. An IDNO answer to the overwrite question, for
    // example, must leave the dialog open for the next step.
    std::vector<std::pair<const char*, int>> boxes;  // text expected, answer
    BOOL result;
    const char* file;  // when result is TRUE
    // Checked after a cancel as well as after a success. It counts from 1: choosing "All Files
    // (*.*)" turns the initial 1 into 2.
    DWORD filterIndex;
    const char* currentDir;  // afterwards
};

// Trailing Step fields that are left out are null and therefore unchecked. A step that closes the
// dialog carries no expectations, because the loop returns before it would compare them. For
// "..\\*.*" typed in c:\\proj\\source, the dialog must move to c:\\proj, list readme.txt and keep
// just "*.*" in the edit.
const FlowCase kFlows[] = {
    {"FileNameEndsWithItsPath",
     false,
     OFN_FILEMUSTEXIST,
     {{Step::TypeAndOk, "a.rtf"}},
     {},
     TRUE,
     "c:\\proj\\source\\a.rtf",
     1,
     "C:\\PROJ\\SOURCE"},
    {"PatternFiltersTheList",
     false,
     0,
     {{Step::TypeAndOk, "*.txt", "c:\\proj\\source", "notes.txt", "*.txt"}, {Step::Cancel}},
     {},
     FALSE,
     nullptr,
     1,
     "C:\\PROJ\\SOURCE"},
    {"DirectoryNameOpensIt",
     false,
     OFN_FILEMUSTEXIST,
     {{Step::TypeAndOk, "sub", "c:\\proj\\source\\sub", "deep.doc", "*.doc;*.rtf"},
      {Step::TypeAndOk, "deep.doc"}},
     {},
     TRUE,
     "c:\\proj\\source\\sub\\deep.doc",
     1,
     "C:\\PROJ\\SOURCE\\SUB"},
    {"PathWithPatternOpensAndFilters",
     false,
     0,
     {{Step::TypeAndOk, "..\\*.*", "c:\\proj", "readme.txt", "*.*"}, {Step::Cancel}},
     {},
     FALSE,
     nullptr,
     1,
     "C:\\PROJ"},
    {"FileTypeComboChangesThePattern",
     false,
     OFN_FILEMUSTEXIST,
     {{Step::PickType, "All Files (*.*)", nullptr, "a.rtf,b.doc,notes.txt", "*.*"},
      {Step::SelectFile, "notes.txt", nullptr, nullptr, "notes.txt"},
      {Step::Ok}},
     {},
     TRUE,
     "c:\\proj\\source\\notes.txt",
     2,
     "C:\\PROJ\\SOURCE"},
    {"DirectoryListOpensParentsAndChildren",
     false,
     0,
     {{Step::OpenDirectory, "proj", "c:\\proj", "", "*.doc;*.rtf"},
      {Step::OpenDirectory, "source", "c:\\proj\\source", "a.rtf,b.doc"},
      {Step::OpenDirectory, "c:\\", "c:\\", ""},
      {Step::Cancel}},
     {},
     FALSE,
     nullptr,
     1,
     "C:\\"},
    {"FileListDoubleClickEnds",
     false,
     OFN_FILEMUSTEXIST,
     {{Step::OpenFile, "b.doc"}},
     {},
     TRUE,
     "c:\\proj\\source\\b.doc",
     1,
     "C:\\PROJ\\SOURCE"},
    {"MissingFileWarnsAndStays",
     false,
     OFN_FILEMUSTEXIST,
     {{Step::TypeAndOk, "none.rtf", "c:\\proj\\source", "a.rtf,b.doc", "none.rtf"}, {Step::Cancel}},
     {{"File not found", IDOK}},
     FALSE,
     nullptr,
     1,
     "C:\\PROJ\\SOURCE"},
    {"MissingPatternPathWarnsAndStays",
     false,
     0,
     {{Step::TypeAndOk, "c:\\nowhere\\*.doc", "c:\\proj\\source", "a.rtf,b.doc"}, {Step::Cancel}},
     {{"Path does not exist", IDOK}},
     FALSE,
     nullptr,
     1,
     "C:\\PROJ\\SOURCE"},
    {"ReplaceDeclinedStays",
     true,
     OFN_OVERWRITEPROMPT,
     {{Step::TypeAndOk, "a.rtf", "c:\\proj\\source"}, {Step::TypeAndOk, "new.rtf"}},
     {{"already exists", IDNO}},
     TRUE,
     "c:\\proj\\source\\new.rtf",
     1,
     "C:\\PROJ\\SOURCE"},
    {"NoChangeDirPutsTheDirectoryBack",
     false,
     OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
     {{Step::TypeAndOk, "sub", "c:\\proj\\source\\sub"}, {Step::TypeAndOk, "deep.doc"}},
     {},
     TRUE,
     "c:\\proj\\source\\sub\\deep.doc",
     1,
     "C:\\"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the structure.
void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.behaviour;
}

// The base fixture derives from plain testing::Test, so the parameter access is mixed in through
// WithParamInterface.
class FileDialogFlowTest : public FileDialogTemplateTest,
                           public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FileDialogFlowTest, RunsAsThePersonDrivesIt) {
    const FlowCase& c = GetParam();
    // The answers must be in place before the dialog opens, since the message boxes come up from
    // within its OK handling.
    for (const auto& [text, answer] : c.boxes) user_.ExpectBox(text, answer);
    user_.WhenDialog(kFilesTemplate, [&c](HWND d) {
        for (const Step& s : c.steps) {
            // A null text is replaced by "" because building a std::string from a null pointer is
            // undefined.
            const std::string what =
                std::to_string(static_cast<int>(s.op)) + " " + (s.text ? s.text : "");
            switch (s.op) {
                case Step::TypeAndOk:
                    ScriptedUser::TypeInto(d, edt1, s.text);
                    ScriptedUser::Click(d, IDOK);
                    break;
                case Step::PickType:
                    ScriptedUser::SelectComboItem(d, cmb1, s.text);
                    break;
                case Step::OpenDirectory:
                    ScriptedUser::DoubleClickListItem(d, lst2, s.text);
                    break;
                case Step::OpenFile:
                    ScriptedUser::DoubleClickListItem(d, lst1, s.text);
                    break;
                case Step::SelectFile:
                    ScriptedUser::SelectListItem(d, lst1, s.text);
                    break;
                case Step::Ok:
                    ScriptedUser::Click(d, IDOK);
                    break;
                case Step::Cancel:
                    ScriptedUser::Click(d, IDCANCEL);
                    break;
            }
            // Once the dialog has closed, its controls can no longer be read. Returning here also
            // skips any remaining steps and the check after the loop; the outcome is then judged
            // by the result, file and directory compared below.
            if (!IsWindow(d) || !IsWindowVisible(d)) return;
            if (s.directory) {
                EXPECT_EQ(Text(d, stc1), s.directory) << what;
            }
            if (s.files) {
                EXPECT_EQ(Items(d, lst1), s.files) << what;
            }
            if (s.edit) {
                EXPECT_EQ(Text(d, edt1), s.edit) << what;
            }
        }
        // Reached when the last step left the dialog visible, so it reports a case whose steps
        // lack a closing action.
        EXPECT_FALSE(IsWindowVisible(d)) << "the steps left the dialog open";
    });
    OPENFILENAME ofn = Ofn(c.flags);
    BOOL ok = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    EXPECT_EQ(ok, c.result);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    if (c.result) {
        EXPECT_STREQ(file_, c.file);
        // nFileOffset must index the name after the last backslash: in c:\\proj\\source\\a.rtf it
        // is 15, and the rest from there is "a.rtf".
        EXPECT_EQ(std::string(file_).substr(ofn.nFileOffset),
                  std::string(c.file).substr(std::string(c.file).rfind('\\') + 1));
    }
    EXPECT_EQ(ofn.nFilterIndex, c.filterIndex);
    EXPECT_EQ(CurrentDir(), c.currentDir);
}

// The behaviour text becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FileDialogFlowTest, ::testing::ValuesIn(kFlows),
                         [](const auto& info) { return std::string(info.param.behaviour); });

// The hook of the tests: records what it is given and answers from the test's handler.
struct HookLog {
    // Every message the hook receives, in order of arrival, including those the handler then keeps
    // from the dialog.
    std::vector<UINT> messages;
    // For each LBSELCHSTRING message: the id of the list in wParam, and in lParam the item index
    // (low word) with the kind of change (high word).
    std::vector<std::pair<WPARAM, LPARAM>> selections;
    int fileOks = 0;
    // Left empty, the hook answers 0 and the dialog handles everything itself.
    std::function<UINT(HWND, UINT, WPARAM, LPARAM)> answer;
};
// The hook is a plain function without a pointer of its own to the fixture, so it reaches the log
// through this global. It is null outside FileDialogHookTest, where TestHook must not be
// installed.
HookLog* g_hook = nullptr;

UINT CALLBACK TestHook(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_hook->messages.push_back(msg);
    // Registered messages get their numbers at run time, so they are looked up by name and cannot
    // be case labels.
    if (msg == RegisterWindowMessage(LBSELCHSTRING))
        g_hook->selections.emplace_back(wParam, lParam);
    if (msg == RegisterWindowMessage(FILEOKSTRING)) ++g_hook->fileOks;
    // Asked after the recording, so a FILEOKSTRING that the handler refuses has still been
    // counted.
    return g_hook->answer ? g_hook->answer(h, msg, wParam, lParam) : 0;
}

class FileDialogHookTest : public FileDialogTemplateTest {
protected:
    void SetUp() override {
        FileDialogTemplateTest::SetUp();
        // log_ may be assigned a fresh HookLog during a test, as one does between rounds, because
        // its address stays the same.
        g_hook = &log_;
    }
    void TearDown() override { g_hook = nullptr; }
    // Sets the flag and the pointer together; the flag alone makes the call fail with
    // CDERR_NOHOOK.
    OPENFILENAME HookedOfn(DWORD flags, WORD templateId = kFilesTemplate) {
        OPENFILENAME ofn = Ofn(flags | OFN_ENABLEHOOK, templateId);
        ofn.lpfnHook = TestHook;
        return ofn;
    }
    HookLog log_;
};

TEST_F(FileDialogHookTest, HookGetsTheStructureAtInitAndTheSelectionChanges) {
    OPENFILENAME ofn = HookedOfn(0);
    OPENFILENAME* seen = nullptr;
    log_.answer = [&seen](HWND h, UINT msg, WPARAM, LPARAM lParam) -> UINT {
        if (msg != WM_INITDIALOG) return 0;
        // At WM_INITDIALOG lParam carries the address of the caller's structure. The later
        // comparison with &ofn requires that very object and not a copy.
        seen = LParamToPtr<OPENFILENAME>(lParam);
        EXPECT_EQ(Items(h, lst1), "a.rtf,b.doc")
            << "the controls are filled before the hook's init";
        return TRUE;
    };
    user_.WhenDialog(kFilesTemplate, [&](HWND d) {
        ScriptedUser::SelectListItem(d, lst1, "b.doc");
        ScriptedUser::SelectListItem(d, lst2, "proj");
        ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(seen, &ofn);
    using Sel = std::pair<WPARAM, LPARAM>;
    // b.doc is index 1 of "a.rtf,b.doc", and proj is index 1 of the directory list after c:\\.
    // Selecting proj is reported without a double click or OK to open it.
    EXPECT_EQ(log_.selections, (std::vector<Sel>{{lst1, MAKELPARAM(1, CD_LBSELCHANGE)},
                                                 {lst2, MAKELPARAM(1, CD_LBSELCHANGE)}}));
    EXPECT_NE(std::find(log_.messages.begin(), log_.messages.end(), static_cast<UINT>(WM_COMMAND)),
              log_.messages.end());
}

TEST_F(FileDialogHookTest, HookAnsweringTrueKeepsTheMessageFromTheDialog) {
    // The hook takes OK itself and ends the dialog with its own result, as a caller's dialog
    // class does; Cancel taken the same way answers FALSE.
    struct Case {
        int result;
        BOOL answer;
    };
    // A result of 3 must come back as 3, not reduced to TRUE, while IDCANCEL becomes FALSE.
    for (const Case& c : {Case{3, 3}, Case{IDCANCEL, FALSE}}) {
        // Starts each round with a zero count and no handler from the previous round.
        log_ = HookLog{};
        log_.answer = [&c](HWND h, UINT msg, WPARAM wParam, LPARAM) -> UINT {
            if (msg != WM_COMMAND || wParam != IDOK) return 0;
            // Ending the dialog and returning 1 keeps OK from the dialog, so the typed a.rtf,
            // which exists and would be accepted, is never written to file_ and no FILEOKSTRING is
            // sent.
            EndDialog(h, c.result);
            return 1;
        };
        OPENFILENAME ofn = HookedOfn(OFN_FILEMUSTEXIST);
        std::strcpy(file_, "unchanged");
        user_.WhenDialog(kFilesTemplate, [](HWND d) {
            ScriptedUser::TypeInto(d, edt1, "a.rtf");
            ScriptedUser::Click(d, IDOK);
        });
        EXPECT_EQ(GetOpenFileName(&ofn), c.answer) << c.result;
        EXPECT_STREQ(file_, "unchanged") << c.result;
        EXPECT_EQ(log_.fileOks, 0) << c.result;
    }
}

TEST_F(FileDialogHookTest, FileOkRefusedByTheHookKeepsTheDialogOpen) {
    log_.answer = [](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT {
        if (msg != RegisterWindowMessage(FILEOKSTRING)) return 0;
        // The structure already holds the name; refuse every name but b.doc.
        auto* ofn = LParamToPtr<OPENFILENAME>(lParam);
        // Non-zero refuses. "a.rtf" gives npos, hence 1, and the dialog stays; "b.doc" is found,
        // hence 0, and the dialog ends.
        return std::string(ofn->lpstrFile).find("b.doc") == std::string::npos;
    };
    OPENFILENAME ofn = HookedOfn(OFN_FILEMUSTEXIST);
    user_.WhenDialog(kFilesTemplate, [](HWND d) {
        ScriptedUser::TypeInto(d, edt1, "a.rtf");
        ScriptedUser::Click(d, IDOK);
        EXPECT_TRUE(IsWindowVisible(d));
        ScriptedUser::TypeInto(d, edt1, "b.doc");
        ScriptedUser::Click(d, IDOK);
    });
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file_, "c:\\proj\\source\\b.doc");
    // Both attempts were put to the hook, the refused one and the accepted one.
    EXPECT_EQ(log_.fileOks, 2);
}

TEST_F(FileDialogHookTest, DirectoryPickerKeepsItsHiddenControlsWorking) {
    // A directory picker: its file controls are hidden, Help is hidden without OFN_SHOWHELP, and
    // OK with the focus in the directory list opens the selected directory.
    log_.answer = [](HWND h, UINT msg, WPARAM, LPARAM) -> UINT {
        if (msg != WM_INITDIALOG) return 0;
        SetFocus(GetDlgItem(h, kDirectoryEdit));
        // FALSE says that the focus has been placed, so the dialog must not move it to its own
        // default control.
        return FALSE;
    };
    OPENFILENAME ofn = HookedOfn(OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, kDirectoryTemplate);
    // Without a filter the dialog falls back to "*.*", so notes.txt is listed too.
    ofn.lpstrFilter = nullptr;
    ofn.lpstrTitle = "Select Directory";
    user_.WhenDialog(kDirectoryTemplate, [](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kDirectoryEdit)) << "the hook's focus stays";
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, psh15)));
        EXPECT_EQ(Items(d, lst1), "a.rtf,b.doc,notes.txt");
        EXPECT_EQ(Text(d, edt1), "*.*");
        ScriptedUser::SelectListItem(d, lst2, "sub");
        SetFocus(GetDlgItem(d, lst2));
        // Sent straight to the dialog while lst2 has the focus, because the focused control
        // decides what OK does.
        SendMessage(d, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindowVisible(d));
        // sub has no subdirectories and becomes the last entry; its sibling art drops out of the
        // list.
        EXPECT_EQ(Items(d, lst2), "c:\\,proj,source,sub");
        EXPECT_EQ(Text(d, stc1), "c:\\proj\\source\\sub");
        ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(GetOpenFileName(&ofn));
    const auto sel = RegisterWindowMessage(LBSELCHSTRING);
    // The one message is for choosing sub. Refilling and reselecting lst2 after OK must not be
    // reported as another selection change.
    EXPECT_EQ(std::count(log_.messages.begin(), log_.messages.end(), sel), 1);
    EXPECT_EQ(CurrentDir(), "C:\\");
}

// A caller's window procedure put over the dialog (as a framework's dialog class does) hands OK
// on to the dialog and then ends it itself.
WNDPROC g_dialogProc = nullptr;

LRESULT SubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == IDOK) {
        // The dialog acts on OK first, while it is still open; EndDialog afterwards supplies the
        // result. Everything else passes straight through to the saved procedure.
        CallWindowProc(g_dialogProc, h, msg, wParam, lParam);
        EndDialog(h, IDOK);
        return 0;
    }
    return CallWindowProc(g_dialogProc, h, msg, wParam, lParam);
}

TEST_F(FileDialogHookTest, SubclassedDialogHandsOkOnAndEndsItself) {
    // The window exists by WM_INITDIALOG, so it can be subclassed there. SetWindowLong returns the
    // previous procedure, which SubclassProc needs to pass messages on.
    log_.answer = [](HWND h, UINT msg, WPARAM, LPARAM) -> UINT {
        if (msg == WM_INITDIALOG)
            g_dialogProc =
                WndProcFromLong(SetWindowLong(h, GWL_WNDPROC, WndProcToLong(SubclassProc)));
        return 0;
    };
    OPENFILENAME ofn = HookedOfn(0, kDirectoryTemplate);
    ofn.lpstrFilter = nullptr;
    std::strcpy(file_, "");
    user_.WhenDialog(kDirectoryTemplate, [](HWND d) {
        SetDlgItemText(d, edt1, "sub");
        // With the focus away from lst2, OK acts on the text of edt1. "sub" names a directory, so
        // the dialog opens it and does not end by itself.
        SetFocus(GetDlgItem(d, kDirectoryEdit));
        ScriptedUser::Click(d, IDOK);
    });
    EXPECT_EQ(GetOpenFileName(&ofn), TRUE);
    EXPECT_STREQ(file_, "") << "the dialog was ended by its caller, not by a file";
    EXPECT_EQ(CurrentDir(), "C:\\PROJ\\SOURCE\\SUB") << "OK handed on opened the directory first";
}

TEST_F(FileDialogTemplateTest, TemplateFromAMemoryBlock) {
    // Works on a copy, so the new caption leaves the loaded template alone. The caption later
    // shows that the dialog came from the memory block.
    DialogTemplate t = *LoadDialogTemplate(GetProgramInstance(), MAKEINTRESOURCE(kFilesTemplate));
    t.caption = "From Memory";
    const std::string bytes = qvres::EncodeDialog(t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    // A moveable block has an address to write to while it is locked; it is unlocked again before
    // the dialog gets it.
    std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
    ofn.Flags = (ofn.Flags & ~static_cast<DWORD>(OFN_ENABLETEMPLATE)) | OFN_ENABLETEMPLATEHANDLE;
    // With OFN_ENABLETEMPLATEHANDLE, hInstance carries the handle of the memory block instead of a
    // program instance.
    ofn.hInstance = HandleFromWord<HINSTANCE>(WordFromHandle(mem));
    ofn.lpTemplateName = nullptr;
    user_.WhenDialog("From Memory", [](HWND d) {
        ScriptedUser::TypeInto(d, edt1, "a.rtf");
        ScriptedUser::Click(d, IDOK);
    });
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(file_, "c:\\proj\\source\\a.rtf");

    // A block that holds no template.
    std::memcpy(GlobalLock(mem), "garbage", 7);
    GlobalUnlock(mem);
    // Seven overwritten bytes at the start are enough to make the template unusable, and the call
    // must fail before any dialog needs a script.
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_LOCKRESFAILURE));
    // The block still belongs to the caller after a successful and a failed call.
    GlobalFree(mem);
}

TEST_F(FileDialogTemplateTest, TemplateFaultsFailWithoutADialog) {
    struct Case {
        const char* behaviour;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*spoil)(OPENFILENAME&);
        DWORD error;
    };
    const Case cases[] = {
        {"missing template", [](OPENFILENAME& o) { o.lpTemplateName = MAKEINTRESOURCE(999); },
         CDERR_FINDRESFAILURE},
        {"no instance", [](OPENFILENAME& o) { o.hInstance = nullptr; }, CDERR_NOHINSTANCE},
        {"no handle",
         [](OPENFILENAME& o) {
             // OFN_ENABLETEMPLATE is already set by Ofn, so this case has both template flags on
             // and no handle.
             o.Flags |= OFN_ENABLETEMPLATEHANDLE;
             o.hInstance = nullptr;
         },
         CDERR_NOHINSTANCE},
        {"hook flag without hook", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLEHOOK; },
         CDERR_NOHOOK},
    };
    for (const Case& c : cases) {
        // A fresh structure for each case, so that one fault does not carry over into the next.
        OPENFILENAME ofn = Ofn(0);
        c.spoil(ofn);
        EXPECT_FALSE(GetOpenFileName(&ofn)) << c.behaviour;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.behaviour;
    }
    EXPECT_TRUE(user_.Dialogs().empty());
}

TEST_F(FileDialogTemplateTest, UnscriptedTemplateDialogFailsWithItsCaption) {
    OPENFILENAME ofn = Ofn(0);
    ofn.lpstrTitle = "Pick a Book";
    // The statement must produce exactly one failure, containing this text. The inner EXPECT_FALSE
    // has to pass, since a TRUE result would add a second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(GetOpenFileName(&ofn)), "114 [Pick a Book]");
}

}  // namespace
