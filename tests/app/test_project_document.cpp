// The project document in the program, through the scripted user, with a fake peer on the
// desktop that records the project's broadcasts: New (the file read back with Python's sqlite3),
// Open, Save, Save As, Close and the peer's veto, reopening and an empty path, a moved copy
// opened (OK and Cancel), a Save As that fails (a full disk, a directory that cannot be made)
// leaving the project as it was, and the document's lists, assignments and library check. The
// project directory is in mixed case throughout.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app/qv_doc.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/launch.h"
#include "platform/kernel/profile.h"
#include "platform/shell/registry.h"
#include "platform/testing/child_args.h"
#include "platform/testing/fake_peer.h"
#include "tests/app/shell_fixture.h"
#include "tfx/tfx_filesys.h"

using namespace shelltest;

namespace {

// The blank in both directory names matters as much as the mixed case: a path that is cut at a
// blank or passed on without quotes fails the comparisons.
constexpr char kDir[] = "C:\\Mixed Books\\Guide Proj";
constexpr char kPath[] = "C:\\Mixed Books\\Guide Proj\\Guide Book.qvj";

// Swaps in the real project document: the framework creates the document from the run-time class
// returned here.
class ProjectApp : public TestQvApp {
protected:
    const CRuntimeClass* GetDocumentClass() const override { return RUNTIME_CLASS(CQvDoc); }
};

class ProjectTest : public ShellTest {
protected:
    // The base class has already made an application. It is reset first because a plain assignment
    // would construct the new one while the old one still lived. _mkdir makes one level at a time,
    // so the parent directory comes first.
    void SetUp() override {
        ShellTest::SetUp();
        app_.reset();
        app_ = std::make_unique<ProjectApp>();
        crt::_mkdir("C:\\Mixed Books");
        crt::_mkdir(kDir);
    }
    // The peer is a window on the sandbox's desktop, so it is stopped before the base class takes
    // the sandbox down. Tests that never started one leave the pointer null.
    void TearDown() override {
        if (peer_) peer_->Stop();
        ShellTest::TearDown();
    }
    // Null when there is no application.
    CQvDoc* QvDoc() const { return app_ ? app_->GetProjectDocument() : nullptr; }
    // Starts the fake peer: one window that records the three broadcasts, vetoing the close
    // when asked.
    void StartPeer(bool veto) {
        // Each call makes a new peer with an empty record. The old object is replaced after the
        // new one is built, so a test that changes peers stops the first one itself.
        peer_ = std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root());
        std::string error;
        // The word "text" has the peer record the parameter as a string, here the project path;
        // QVNotifyClose is without it and is recorded as the plain number 0. A failed ASSERT in
        // this helper leaves the helper but not the calling test.
        ASSERT_TRUE(peer_->Start(std::string("window QvPeer \"Peer Window\"\n") +
                                     (veto ? "register-message QVQueryClose veto\n"
                                           : "register-message QVQueryClose reply 0 text\n") +
                                     "register-message QVNotifyOpen reply 0 text\n"
                                     "register-message QVNotifyClose reply 0\n",
                                 &error))
            << error;
    }
    // The file name is queued before the command, because OnFileNew runs its file dialog to the
    // end before it returns.
    void NewProject(const char* path = kPath) {
        sandbox_.User().PickFile(path);
        app_->OnFileNew();
        ASSERT_TRUE(QvDoc()->IsProjectOpen()) << GetProblemText();
    }
    // Reads the project file from disk in another process, so what the document holds in memory
    // but has not written does not show up. The host path is put in single quotes for its blanks.
    std::map<std::string, std::string> KeysInFile(const std::string& dos) {
        const std::string out = sandbox_.Drives().Root() + "/keys.txt";
        const std::string command = "/usr/bin/python3 " QV_APP_TEST_SCRIPTS "/project_keys.py '" +
                                    sandbox_.Drives().Host(dos.c_str()) + "' > '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::map<std::string, std::string> keys;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            // Splits at the first '=', so a value may contain the sign itself. Lines without one
            // are skipped, and a repeated key keeps its first value.
            if (eq != std::string::npos && !keys.count(line.substr(0, eq)))
                keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return keys;
    }
    // A null status asks just whether the file or directory is there.
    static bool Exists(const std::string& dos) { return TfxGetFileInfo(dos.c_str(), nullptr); }

    std::unique_ptr<qvtest::FakePeer> peer_;
};

TEST_F(ProjectTest, NewWritesTheProjectFileItsDirectoriesAndOneCompanionIni) {
    Start();
    NewProject();
    CQvDoc* doc = QvDoc();
    auto keys = KeysInFile(kPath);
    // The stored project directory ends in a backslash while the output and source directories do
    // not; code that joins paths has to respect the difference.
    EXPECT_EQ(keys["__PROJECTDIR__"], std::string(kDir) + "\\");
    EXPECT_EQ(keys["__OUTPUTDIR__"], std::string(kDir) + "\\OUTPUT");
    EXPECT_EQ(keys["__SOURCEDIR__"], std::string(kDir) + "\\SOURCE");
    // The project id is the file's name without its extension, in the case it was typed.
    EXPECT_EQ(keys["__PROJECTID__"], "Guide Book");
    EXPECT_EQ(keys["WindowsOutput"], "2");
    EXPECT_EQ(keys["AuthorVersion"], "4.00.01");
    EXPECT_EQ(keys["__GLOBALSTYLELIST__"], "Heading 1");
    EXPECT_TRUE(Exists(std::string(kDir) + "\\OUTPUT"));
    EXPECT_TRUE(Exists(std::string(kDir) + "\\SOURCE"));
    // The companion INI takes the project's name in capitals, but the directory keeps its own
    // case.
    EXPECT_EQ(doc->GetProjectIniPath(), std::string(kDir) + "\\GUIDE BOOK.INI");
    int inis = 0;
    // Looks at the host's file system directly. Names there differ by case, so a second INI in
    // another spelling would make the sum 2, while a DOS lookup ignoring case could not tell them
    // apart.
    for (const char* name : {"\\GUIDE BOOK.INI", "\\guide book.ini"}) {
        std::ifstream probe(sandbox_.Drives().Root() + "/Mixed Books/Guide Proj" +
                            std::string(name).replace(0, 1, "/"));
        inis += probe.good();
    }
    EXPECT_EQ(inis, 1) << "one companion INI, in one spelling";
    EXPECT_FALSE(Exists(doc->GetOutputPath("Guide Book", ".ini"))) << "no time-stamp file";
    char value[MAX_PATH] = {};
    // The program's own INI maps the project id to the full path, spelled as the user picked it.
    // The default is empty, so a missing entry fails the comparison.
    GetPrivateProfileString("Projects", "Guide Book", "", value, sizeof value,
                            app_->m_pszProfileName);
    EXPECT_STREQ(value, kPath);
    EXPECT_FALSE(doc->IsModified());
    // A new project counts as out of date although it has no unsaved changes: the two states are
    // separate.
    EXPECT_EQ(doc->GetOutOfDate(), 1);
}

TEST_F(ProjectTest, OpenSaveAsAndCloseAreToldToThePeerWhoseVetoKeepsTheProjectOpen) {
    Start();
    NewProject();
    // The added file makes the document modified; that is why each close below asks about saving.
    ASSERT_TRUE(QvDoc()->AddCategoryFile(0, "C:\\Mixed Books\\Guide Proj\\Text\\One.doc"));
    StartPeer(true);
    // Close: the peer sees the path and empties it, so the project stays, the window usable.
    sandbox_.User().ExpectBox("Save changes", IDNO);
    // SendMessage returns after the command has run, so the question and the peer's veto are both
    // settled by the next line.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_TRUE(QvDoc()->IsProjectOpen());
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    // The record is written by another process and may lag behind the answer, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return !peer_->Record().empty(); }));
    EXPECT_EQ(peer_->Record().front(),
              "message QVQueryClose 0 \"C:\\\\MIXED BOOKS\\\\GUIDE PROJ\\\\GUIDE BOOK.QVJ\"");
    // The vetoing peer has to be gone before the next one starts: it would answer the broadcast
    // too and keep the project open.
    peer_->Stop();
    StartPeer(false);
    // Open of the same project does nothing; an empty path fails without a message.
    EXPECT_TRUE(QvDoc()->OnOpenDocument("c:\\mixed books\\guide proj\\guide book.QVJ"));
    EXPECT_FALSE(QvDoc()->OnOpenDocument(""));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    // Close, then Open: the peer hears both.
    sandbox_.User().ExpectBox("Save changes", IDNO);
    // Answering No drops the added file, which is why the list is empty after the project is
    // opened again.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    EXPECT_FALSE(QvDoc()->IsProjectOpen());
    sandbox_.User().PickFile(kPath);
    app_->OnFileOpen();
    ASSERT_TRUE(QvDoc()->IsProjectOpen()) << GetProblemText();
    EXPECT_EQ(QvDoc()->GetTextFileCount(), 0) << "the added document was not saved";
    // Open stores the path in capitals although the picked name was in mixed case; the title takes
    // its name from the same spelling.
    EXPECT_EQ(QvDoc()->GetPathName(), "C:\\MIXED BOOKS\\GUIDE PROJ\\GUIDE BOOK.QVJ");
    std::string title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title, "Quorvel Author - [GUIDE BOOK]");
    ASSERT_TRUE(PumpUntil([&] { return peer_->Record().size() >= 3; }));
    const std::vector<std::string> expected{
        "message QVQueryClose 0 \"C:\\\\MIXED BOOKS\\\\GUIDE PROJ\\\\GUIDE BOOK.QVJ\"",
        "message QVNotifyClose 0 0",
        "message QVNotifyOpen 0 \"C:\\\\MIXED BOOKS\\\\GUIDE PROJ\\\\GUIDE BOOK.QVJ\"",
    };
    // The whole record is compared, so the reopening of the same project and the empty path above
    // must not have sent a broadcast of their own.
    EXPECT_EQ(peer_->Record(), expected);
}

// A failed Save As (a full disk, or a directory that cannot be made) leaves the project as it
// was: its file, its lists and keys, its companion INI; the problem is shown.
TEST_F(ProjectTest, AFailedSaveAsLeavesTheProjectAsItWas) {
    // The target is on a drive of its own, so write failures can be set for D: while the project
    // on C: stays writable.
    sandbox_.Drives().MapDrive('D', "d");
    crt::_mkdir("D:\\Other");
    crt::_mkdir("D:\\Blocked2");
    // A plain file already has the name OUTPUT, so the directory of that name cannot be created in
    // run 1.
    WriteFile("D:\\Blocked2\\OUTPUT", "a file named as the output directory");
    Start();
    NewProject();
    CQvDoc* doc = QvDoc();
    const std::string document = std::string(kDir) + "\\Sub\\One.doc";
    ASSERT_TRUE(doc->AddCategoryFile(0, document.c_str()));
    // Saved before the snapshot, so that the file and the lists in memory agree and a later
    // difference can come from the failed Save As alone.
    ASSERT_TRUE(doc->OnSaveDocument(kPath));
    const auto before = KeysInFile(kPath);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const char* target = run == 0 ? "D:\\Other\\Moved.qvj" : "D:\\Blocked2\\Moved.qvj";
        // A limit of 200 lets the writing begin and then fail, so the save has something to undo.
        // Run 1 sets no limit and fails through the blocked directory.
        if (run == 0) sandbox_.Drives().FailWritesAfter('D', 200);
        // The message must name what failed: the project file in run 0, the output directory in
        // run 1.
        sandbox_.User().ExpectBox(run == 0 ? "Moved.qvj" : "OUTPUT", IDOK);
        sandbox_.User().PickFile(target);
        Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
        // Lifts the limit after each run, before the checks.
        sandbox_.Drives().FailWritesAfter('D', -1);
        // A partly written target must not stay behind.
        EXPECT_FALSE(Exists(target));
        // The document uses several spellings, and each must survive the failure: the path name in
        // capitals, the project directory as it was typed, the text file in lower case.
        EXPECT_EQ(doc->GetPathName(), AnsiUpperString(kPath));
        EXPECT_EQ(doc->GetProjectIniPath(), std::string(kDir) + "\\GUIDE BOOK.INI");
        EXPECT_STREQ(doc->GetProjectDir(TRUE), (std::string(kDir) + "\\").c_str());
        EXPECT_STREQ(doc->GetTextFile(0), AnsiLowerString(document).c_str());
        EXPECT_STREQ(doc->GetProjectId(), "Guide Book");
        EXPECT_TRUE(doc->IsProjectOpen());
        EXPECT_FALSE(Exists(run == 0 ? "D:\\Other\\MOVED.INI" : "D:\\Blocked2\\MOVED.INI"));
        char value[MAX_PATH] = {};
        GetPrivateProfileString("Projects", "Guide Book", "", value, sizeof value,
                                app_->m_pszProfileName);
        EXPECT_STREQ(value, kPath) << "the Projects entry names the project file still";
    }
    // Compared once after both runs, key by key from disk, so neither failure may have rewritten
    // the original.
    EXPECT_EQ(KeysInFile(kPath), before);
}

// A copy moved to another directory: Open asks; OK moves every stored path below the old
// directory (what is below kept) and leaves the others; Cancel opens nothing. Save As moves the
// same way.
TEST_F(ProjectTest, AMovedCopyIsRelocatedOnOpenAndOnSaveAs) {
    Start();
    NewProject();
    CQvDoc* doc = QvDoc();
    // "Guide Proj2" begins with the same letters as the project directory but does not lie below
    // it, so a bare prefix comparison would move it wrongly. The file on E: has nothing in common
    // with the directory and stays as well.
    for (const char* file : {"C:\\Mixed Books\\Guide Proj\\Text\\One.doc",
                             "C:\\Mixed Books\\Guide Proj2\\Two.doc", "E:\\Elsewhere\\Three.doc"})
        ASSERT_TRUE(doc->AddCategoryFile(0, file));
    // The directory part is in another case than the project's own and must still be recognised as
    // lying below it.
    ASSERT_TRUE(doc->AddCategoryFile(2, "c:\\MIXED BOOKS\\guide proj\\Art\\Cover.bmp"));
    // This path is kept in the companion INI and not in the project file, so relocation has to
    // cover both.
    ASSERT_TRUE(doc->WriteProjectIniString("Publish Files", "IconFile",
                                           "C:\\Mixed Books\\Guide Proj\\Icons\\App.ico", FALSE));
    ASSERT_TRUE(doc->OnSaveDocument(kPath));
    // No box is scripted: the project was just saved, so closing must not ask.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    crt::_mkdir("C:\\Moved Here");
    ASSERT_TRUE(TfxCopyFile(kPath, "C:\\Moved Here\\Guide Book.qvj"));
    // The companion INI is copied by hand, as a user moving the directory would take it along;
    // without it the stored icon path would not be there to relocate.
    ASSERT_TRUE(TfxCopyFile((std::string(kDir) + "\\GUIDE BOOK.INI").c_str(),
                            "C:\\Moved Here\\GUIDE BOOK.INI"));

    // Cancel is tried first. The same question has to come again below, so a refused open must not
    // have updated the directory stored in the copy.
    sandbox_.User().ExpectBox("last edited from a different drive/directory", IDCANCEL);
    EXPECT_FALSE(doc->OnOpenDocument("C:\\Moved Here\\Guide Book.qvj"));
    EXPECT_FALSE(doc->IsProjectOpen());
    EXPECT_TRUE(Frame()->IsWindowEnabled());

    sandbox_.User().ExpectBox("last edited from a different drive/directory", IDOK);
    ASSERT_TRUE(doc->OnOpenDocument("C:\\Moved Here\\Guide Book.qvj")) << GetProblemText();
    // Listed in sorted order, because the order of the document's own list is not what is tested.
    // GetTextFile gives lower case throughout, so "Text\One.doc" reads "text\one.doc" here.
    const std::vector<std::string> documents{"c:\\mixed books\\guide proj2\\two.doc",
                                             "c:\\moved here\\text\\one.doc",
                                             "e:\\elsewhere\\three.doc"};
    std::vector<std::string> got;
    for (int i = 0; i < doc->GetTextFileCount(); ++i) got.push_back(doc->GetTextFile(i));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, documents);
    // Here just the replaced part is in lower case: "c:\MIXED BOOKS\guide proj" becomes "c:\moved
    // here", and "\Art\Cover.bmp" keeps its letters.
    EXPECT_STREQ(doc->GetCategoryFile(2, 0), "c:\\moved here\\Art\\Cover.bmp");
    EXPECT_STREQ(doc->GetProjectIniString("Publish Files", "IconFile", "", FALSE),
                 "c:\\moved here\\Icons\\App.ico");
    EXPECT_STREQ(doc->GetPublishDirectory(), "c:\\moved here\\quorvel");
    EXPECT_STREQ(doc->GetProjectId(), "Guide Book") << "the id stays";
    EXPECT_TRUE(Exists("C:\\Moved Here\\OUTPUT"));
    // Nothing has been saved since the open, so the new directory must have been written to the
    // file by the open itself, in the spelling passed to it.
    auto keys = KeysInFile("C:\\Moved Here\\Guide Book.qvj");
    EXPECT_EQ(keys["__PROJECTDIR__"], "C:\\Moved Here\\");

    // Save As into a new directory: its companion INI holds the relocated publish paths only.
    crt::_mkdir("C:\\Third");
    // Save As relocates without asking: no box is scripted, just the file name.
    sandbox_.User().PickFile("C:\\Third\\Copy.qvj");
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    EXPECT_EQ(doc->GetPathName(), "C:\\THIRD\\COPY.QVJ");
    EXPECT_STREQ(doc->GetCategoryFile(2, 0), "c:\\third\\Art\\Cover.bmp");
    // As with New, the INI's name is in capitals and its directory in the case that was picked.
    EXPECT_EQ(doc->GetProjectIniPath(), "C:\\Third\\COPY.INI");
    EXPECT_STREQ(doc->GetProjectIniString("Publish Files", "PublishDirectory", "", FALSE),
                 "c:\\third\\quorvel");
    // The id keeps the first project's name although the file is now called Copy.
    EXPECT_STREQ(doc->GetProjectId(), "Guide Book");
}

TEST_F(ProjectTest, ListsAssignmentsAndTheLibraryCheck) {
    Start();
    NewProject();
    CQvDoc* doc = QvDoc();
    const std::string a = std::string(kDir) + "\\a.doc", b = std::string(kDir) + "\\b.doc",
                      c = std::string(kDir) + "\\c.doc";
    // Added as a, c, b and found as a, b, c: the list is kept sorted, which puts b at index 1.
    ASSERT_TRUE(doc->AddCategoryFile(0, a.c_str()));
    ASSERT_TRUE(doc->AddCategoryFile(0, c.c_str()));
    ASSERT_TRUE(doc->AddCategoryFile(0, b.c_str()));
    // The same file in capitals is accepted but not added again, so the count is 3 and the first
    // spelling stays.
    ASSERT_TRUE(doc->AddCategoryFile(0, AnsiUpperString(b).c_str()));
    EXPECT_EQ(doc->GetCategoryFileCount(0), 3);
    EXPECT_STREQ(doc->GetCategoryFile(0, 1), b.c_str());
    EXPECT_EQ(doc->FindCategoryFile(0, "B.DOC"), 1) << "a relative name by its file name";
    // The count -1 is different from an empty list's 0; a loop running up to the count simply does
    // nothing in both cases.
    EXPECT_EQ(doc->GetCategoryFileCount(1), -1) << "a filter group has no list";
    EXPECT_FALSE(doc->AddCategoryFile(1, a.c_str()));
    EXPECT_TRUE(doc->HasFilesOfExtension("*.RTF"));
    doc->SetStructureRuleFile(a.c_str(), "Rules.qvd");
    doc->AddHyperlinkRuleFile(a.c_str(), "Links.qvh");
    // Both documents share one rule file, so removing a must take away a's assignment and leave
    // b's.
    doc->SetStructureRuleFile(b.c_str(), "Rules.qvd");
    ASSERT_TRUE(doc->RemoveCategoryFile(0, a.c_str()));
    std::string rule;
    doc->GetStructureRuleFile(a.c_str(), rule);
    EXPECT_EQ(rule, "") << "a removed source document takes its assignments";
    EXPECT_EQ(doc->GetHyperlinkRuleCount(a.c_str()), 0);
    doc->GetStructureRuleFile(b.c_str(), rule);
    EXPECT_EQ(rule, "Rules.qvd");

    // The library check: missing and fatal (3032), missing and not (3021, Yes gives 2), a
    // document newer than the library (3021), all older (1).
    const std::string library = doc->GetOutputPath("Guide Book", ".qvb");
    sandbox_.User().ExpectBox("Some library files do not exist", IDOK);
    // The second argument makes a missing library fatal, and the third allows the question: with
    // it FALSE, as in the third call, the result is 0 and no box may appear.
    EXPECT_EQ(doc->CheckLibraryReady(library.c_str(), TRUE, TRUE), 0);
    sandbox_.User().ExpectBox("The current library is out of date", IDYES);
    EXPECT_EQ(doc->CheckLibraryReady(library.c_str(), FALSE, TRUE), 2);
    EXPECT_EQ(doc->CheckLibraryReady(library.c_str(), FALSE, FALSE), 0);
    // The library now exists with the present time, so from here on the result depends on the
    // documents' times.
    WriteFile(library, "library");
    for (const std::string& f : {b, c}) {
        WriteFile(f, "text");
        CFileStatus s;
        ASSERT_TRUE(TfxGetFileInfo(f.c_str(), &s));
        // In seconds since 1970, 600000000 is in 1989 and 2000000000 in 2033. So b is older than
        // the library just written and c is newer, which makes c the one cause of the question.
        // The status is read first so that its other fields are written back unchanged.
        s.m_mtime = CTime(f == c ? 2000000000 : 600000000);
        ASSERT_TRUE(TfxSetFileInfo(f.c_str(), &s));
    }
    sandbox_.User().ExpectBox("The current library is out of date", IDNO);
    EXPECT_EQ(doc->CheckLibraryReady(library.c_str(), TRUE, TRUE), 0);
    // With a and c removed, b is the last document and older than the library, so the result is 1
    // and nothing is asked.
    ASSERT_TRUE(doc->RemoveCategoryFile(0, c.c_str()));
    EXPECT_EQ(doc->CheckLibraryReady(library.c_str(), TRUE, TRUE), 1);
}

}  // namespace

namespace {

// The word-processor channel as a recording fake: each command with its arguments, and what it
// answers.
class WordChannel : public FakeBuildServices {
public:
    // Two separate results: whether Word could be reached and whether it opened the file. EditFile
    // falls back to another route on the first but not on the second.
    BOOL WpFileOpen(LPCSTR path, BOOL* reached) override {
        Record(std::string("word WpFileOpen ") + path);
        *reached = reach;
        return answer;
    }
    // Three different values, so that pointers passed on in the wrong order are noticed.
    BOOL WpDocsOpen(int* a, int* b, int* c) override {
        Record("word WpDocsOpen");
        *a = 1, *b = 2, *c = 3;
        return answer;
    }
    BOOL WpDocToRtf(LPCSTR d, LPCSTR r, BOOL f) override {
        return Note("WpDocToRtf", d + std::string(" ") + r + " " + std::to_string(f));
    }
    BOOL WpDocFromRtf(LPCSTR r, LPCSTR d) override {
        return Note("WpDocFromRtf", r + std::string(" ") + d);
    }
    BOOL WpSaveAndClose(LPCSTR p, BOOL f) override {
        return Note("WpSaveAndClose", p + std::string(" ") + std::to_string(f));
    }
    BOOL WpFindNode(LPCSTR d, LPCSTR n) override {
        return Note("WpFindNode", d + std::string(" ") + n);
    }
    BOOL WpFindHotword(LPCSTR d, LPCSTR h) override {
        return Note("WpFindHotword", d + std::string(" ") + h);
    }
    BOOL WpGotoPara(LPCSTR d, LONG p) override {
        return Note("WpGotoPara", d + std::string(" ") + std::to_string(p));
    }
    // The result of all commands; a test sets it to FALSE to make them fail.
    BOOL answer = TRUE;
    BOOL reach = TRUE;

private:
    // Records before answering, so a command that fails is in the events too.
    BOOL Note(const char* command, const std::string& args) {
        Record(std::string("word ") + command + " " + args);
        return answer;
    }
};

class ProjectCommandsTest : public ProjectTest {
protected:
    // The program is made to believe it runs from C:\QV, where an empty qvcwded.exe stands so that
    // the file is found. Starting that name runs the launch child instead, which notes its
    // arguments. The base class comes first because it sets up the drive these files are on.
    void SetUp() override {
        ProjectTest::SetUp();
        SetReportedModuleFileName("C:\\QV\\QVAUTHOR.EXE");
        crt::_mkdir("C:\\QV");
        crt::_mkdir("C:\\WORK");
        WriteFile("C:\\QV\\qvcwded.exe", "");
        launch::SetProgramHost("QVCWDED.EXE", QV_LAUNCH_CHILD);
    }
    // The reported module name is set through a free function and not held by the fixture, so it
    // is put back here or it would reach the next test.
    void TearDown() override {
        SetReportedModuleFileName(nullptr);
        ProjectTest::TearDown();
    }
    // The arguments the editor (the launch child) was started with, in its directory.
    std::vector<std::string> EditorArguments(const char* dosDir) {
        std::vector<std::string> args;
        const std::string dir = sandbox_.Drives().Host(dosDir);
        // The child leaves its arguments in its working directory, so finding them under dosDir
        // also proves where it was started. On a timeout nothing is reported here; the caller's
        // comparison fails.
        PumpUntil([&] { return qvtest::ReadChildArgs(dir, args); }, 5000);
        // Removed so that the next launch is not mistaken for this one.
        crt::remove((std::string(dosDir) + "\\argv.txt").c_str());
        return args;
    }
    WordChannel channel_;
};

TEST_F(ProjectCommandsTest, TheWordCommandsAreEachFollowedByTheReset) {
    Start();
    NewProject();
    // Replaces the fixture's build services; the test puts build_ back at its end, before channel_
    // is destroyed.
    SetBuildServices(&channel_);
    CQvDoc* doc = QvDoc();
    // Drops what start-up and New recorded, since the whole list is compared below.
    Events().clear();
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(doc->WordDocToRtf("C:\\A B\\x.doc", "C:\\T\\x.rtf", 1));
    EXPECT_TRUE(doc->WordDocFromRtf("C:\\T\\x.rtf", "C:\\A B\\x.doc"));
    EXPECT_TRUE(doc->WordDocsOpen(&a, &b, &c));
    // 1 + 2 * 10 + 3 * 100 = 321, so each value must have come back in its own variable.
    EXPECT_EQ(a + b * 10 + c * 100, 321);
    EXPECT_TRUE(doc->WordSaveAndClose("C:\\x.doc", 0));
    EXPECT_TRUE(doc->WordFindNode("C:\\x.doc", "N1"));
    EXPECT_TRUE(doc->WordFindHotword("C:\\x.doc", "word"));
    channel_.answer = FALSE;
    // 70000 does not fit in 16 bits, so a paragraph number cut short on the way would show up as
    // 4464. The command also fails, and the reset must still follow it.
    EXPECT_FALSE(doc->WordGotoPara("C:\\x.doc", 70000));
    BOOL reached = FALSE;
    EXPECT_FALSE(doc->WordFileOpen("C:\\x.doc", &reached));
    // Set to TRUE although the open failed: the two results are passed through independently.
    EXPECT_TRUE(reached);
    const std::vector<std::string> expected{
        "word WpDocToRtf C:\\A B\\x.doc C:\\T\\x.rtf 1",
        "word WpResetArguments",
        "word WpDocFromRtf C:\\T\\x.rtf C:\\A B\\x.doc",
        "word WpResetArguments",
        "word WpDocsOpen",
        "word WpResetArguments",
        "word WpSaveAndClose C:\\x.doc 0",
        "word WpResetArguments",
        "word WpFindNode C:\\x.doc N1",
        "word WpResetArguments",
        "word WpFindHotword C:\\x.doc word",
        "word WpResetArguments",
        "word WpGotoPara C:\\x.doc 70000",
        "word WpResetArguments",
        "word WpFileOpen C:\\x.doc",
        "word WpResetArguments",
    };
    EXPECT_EQ(Events(), expected);
    SetBuildServices(&build_);
}

// EditFile's three routes: Word for a source document, the product's command (with the project
// directory and the file, each one word however many blanks), the shell's open verb; a path with
// a double quote is refused.
TEST_F(ProjectCommandsTest, EditFileTakesWordTheProductCommandOrTheOpenVerb) {
    Start();
    NewProject();
    SetBuildServices(&channel_);
    CQvDoc* doc = QvDoc();
    // The current directory differs from both the file's and the program's, so the place where the
    // child leaves its arguments tells which route started it.
    ASSERT_EQ(crt::_chdir("C:\\WORK"), 0);
    // The shell goes from the extension to its class and from the class to the open command. The
    // command names the same editor, so the launch child reports on this route too.
    RegSetValue(HKEY_CLASSES_ROOT, ".doc", REG_SZ, "Word.Document.6", 0);
    RegSetValue(HKEY_CLASSES_ROOT, "Word.Document.6\\shell\\open\\command", REG_SZ,
                "C:\\QV\\qvcwded.exe %1", 0);
    const std::string document = std::string(kDir) + "\\Text Files\\One Chapter.doc";
    const std::string words = std::string(kDir) + "\\Common Words.qvc";
    const std::string textDir = std::string(kDir) + "\\Text Files";
    crt::_mkdir(textDir.c_str());
    WriteFile(document, "a chapter");
    WriteFile(words, "the");

    Events().clear();
    EXPECT_TRUE(doc->EditFile(document.c_str(), TRUE));  // Word opened it
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"word WpFileOpen " + document, "word WpResetArguments"}));
    channel_.answer = FALSE;
    // A file that Word was asked for and could not open is not handed to another program.
    EXPECT_FALSE(doc->EditFile(document.c_str(), TRUE)) << "Word was reached and failed";
    channel_.reach = FALSE;
    EXPECT_TRUE(doc->EditFile(document.c_str(), TRUE)) << "not reached: the open verb";
    // The registered command has no quotes around %1, yet the path with its blanks must arrive as
    // one argument.
    EXPECT_EQ(EditorArguments(textDir.c_str()), std::vector<std::string>{document})
        << "run in the file's directory";

    // The project directory is already quoted in the command while %1 stands bare, so the file's
    // own blanks have to be dealt with when it is filled in.
    EXPECT_EQ(doc->GetProductOpenCommand(".qvc"),
              "c:\\qv\\qvcwded.exe \"" + std::string(kDir) + "\" %1");
    EXPECT_TRUE(doc->EditFile(words.c_str(), TRUE));
    // Unlike the open verb, the product's command runs in the current directory, and the child
    // sees exactly two arguments.
    EXPECT_EQ(EditorArguments("C:\\WORK"), (std::vector<std::string>{kDir, words}));

    sandbox_.User().ExpectBox("could not be found", IDOK);
    // A double quote inside the name would end the quoted argument early and split the command, so
    // nothing is started.
    EXPECT_FALSE(doc->EditFile("C:\\Mixed Books\\A\"Quote.qvc", TRUE));
    SetBuildServices(&build_);
}

TEST_F(ProjectCommandsTest, OutOfDateTestsThroughTheDocument) {
    Start();
    NewProject();
    CQvDoc* doc = QvDoc();
    const std::string d = std::string(kDir) + "\\Doc One.rtf";
    const std::string rules = std::string(kDir) + "\\Rules.qvd";
    const LONG reference = 900000000;
    // Writes the file and then sets its time, in that order because writing changes the time.
    auto make = [&](const std::string& f, LONG t) {
        WriteFile(f, "x");
        CFileStatus s;
        ASSERT_TRUE(TfxGetFileInfo(f.c_str(), &s));
        s.m_mtime = CTime(t);
        ASSERT_TRUE(TfxSetFileInfo(f.c_str(), &s));
    };
    make(d, reference);
    ASSERT_TRUE(doc->AddCategoryFile(0, d.c_str()));
    ASSERT_TRUE(doc->AddCategoryFile(9, rules.c_str()));
    doc->SetStructureRuleFile(d.c_str(), rules.c_str());
    // The fake build process belonging to the open document; its stamp and scanAll are what the
    // document consults below.
    FakeBuildProcess* build = build_.last;
    ASSERT_NE(build, nullptr);
    build->stamp = reference;
    EXPECT_FALSE(doc->IsDocumentOutOfDate(d.c_str(), -1)) << "the rule file is missing";
    make(rules, reference - 10);
    // The document's time equals the stamp and the rule file is 10 seconds older. A file counts as
    // changed when it is later than the stamp, not when it is equal.
    EXPECT_FALSE(doc->IsDocumentOutOfDate(d.c_str(), -1)) << "equal and older";
    make(rules, reference + 2);
    EXPECT_TRUE(doc->IsDocumentOutOfDate(d.c_str(), -1)) << "a newer rule file";
    // Nothing but the category differs from the call before. The rule file is still newer, but
    // under category 2 the document's own time alone counts, and that equals the stamp.
    EXPECT_FALSE(doc->IsDocumentOutOfDate(d.c_str(), 2)) << "no source document: no rule files";
    // The rule file is made older again, so the flags set below are the one remaining cause.
    make(rules, reference - 10);
    build->scanAll = TRUE;
    EXPECT_TRUE(doc->IsDocumentOutOfDate(d.c_str(), -1)) << "scan-all: every file changed";
    EXPECT_FALSE(doc->IsDocumentChangedSinceScan(d.c_str(), -1)) << "the stamp still counts";
    build->scanAll = FALSE;
    // Has the same effect as scanAll, which was cleared first so that each flag is tested alone:
    // everything is out of date, while the comparison with the stamp ignores it.
    doc->m_bForceAll = TRUE;
    EXPECT_TRUE(doc->IsDocumentOutOfDate(d.c_str(), -1));
    EXPECT_FALSE(doc->IsDocumentChangedSinceScan(d.c_str(), -1));
    doc->m_bForceAll = FALSE;
}

}  // namespace
