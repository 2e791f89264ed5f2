// The program's document: the open project. A project is a link database, whose file is the
// project file (.qvj), and a companion INI beside it. The document owns the link-database handle,
// the table of file categories and the companion INI's path; it keeps the project's settings as
// entries of section __PROJECT__, creates, opens, saves (relocating a moved project) and closes
// projects, and tells other programs of them with the registered messages QVQueryClose,
// QVNotifyOpen and QVNotifyClose. Every other part of the program reads the project through its
// getters: strings come back in three scratch buffers (A: the project directory and id, list
// entries, the common-word and synonym files and program-INI strings; B: the output directory
// and the paths built on it, and the publish directories; C: companion-INI strings), each valid
// until the next getter of the same buffer; none is a null string. Getters called with no project
// open give an empty string, none, 0 or FALSE without a message; link-database failures are
// recorded in the problem record (New, Open and Save show them at once).
//
// A save is all or nothing: when it fails (a directory not made, the file not written) the open
// project is as it was before it (its file lists, directory and id keys, companion INI), the
// problem is shown, and neither the companion INI of a new directory nor the program INI's
// "Projects" entry is written.
#pragma once

#include <string>
#include <vector>

#include "app/file_category.h"
#include "app/link_database.h"
#include "app/rule_assignments.h"
#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_doc.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvView;

// The registered messages of the project's life (their numbers come from RegisterWindowMessage,
// their lParam declared as an in-out block of 1024 bytes holding the project path).
constexpr char kQueryCloseMessage[] = "QVQueryClose";
constexpr char kNotifyOpenMessage[] = "QVNotifyOpen";
constexpr char kNotifyCloseMessage[] = "QVNotifyClose";
constexpr WORD kProjectMessageBlock = 1024;
UINT ProjectMessage(LPCSTR name);

// Drive and directory of the running program, with a trailing backslash.
std::string GetProgramDirectory();

class CQvDoc : public CDocument {
public:
    CQvDoc();
    ~CQvDoc() override;

    // --- The project file and keys -------------------------------------------------------------
    virtual BOOL IsProjectOpen();
    // Set while a project file is being opened.
    virtual BOOL IsOpeningProject();
    virtual QVLNKHANDLE GetLinkHandle();

    // Entry index of a __PROJECT__ key: empty when no project is open or it is missing (the
    // failure recorded). An empty WindowsOutput is written back as "2", an empty MacOutput as
    // "0", and the library is then out of date.
    virtual std::string GetProjectString(LPCSTR key, int index);
    // Replaces the key's values by value and marks the library out of date.
    BOOL SetProjectString(LPCSTR key, LPCSTR value);
    // WindowsOutput reads as 1: the Brisel Edition viewer.
    BOOL IsBasicViewerTarget();
    // The __PROJECTDIR__ entry (A), with its trailing backslash when keepBackslash is set; a
    // failed read clears the project-open flag.
    virtual LPCSTR GetProjectDir(BOOL keepBackslash);
    // The __OUTPUTDIR__ entry with a trailing backslash, lower case (B).
    LPCSTR GetOutputDir();
    // Output directory + name + extension (B; extension may be null).
    virtual LPCSTR GetOutputPath(LPCSTR name, LPCSTR extension);
    // The compiled text file of a source document: output directory + its title + ".qvt", lower
    // case (B).
    LPCSTR GetDocumentOutputFile(LPCSTR path);
    // The __PROJECTID__ entry (A); "" when no project is open; a failed read is shown.
    virtual LPCSTR GetProjectId();
    // Adds the directory as a value of key and creates it.
    BOOL AddProjectDirectory(LPCSTR key, LPCSTR directory);
    // The drive and directory of path, relative to the project directory when below it.
    std::string GetRelativeDirectory(LPCSTR path);

    // --- Life cycle ----------------------------------------------------------------------------
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnSaveDocument(LPCSTR path) override;
    void OnCloseDocument() override;
    // Moves every stored path below the old project directory below newDirectory (see
    // project_paths.h): the category lists at once, the publish paths of the companion INI into
    // iniWrites (written once the project is saved). FALSE on a link-database failure.
    struct IniWrite {
        std::string section, key, value;
    };
    BOOL RelocateProject(LPCSTR newDirectory, std::vector<IniWrite>* iniWrites);
    // The defaults every new and opened project gets.
    BOOL SetProjectDefaults();

    // --- File categories and lists -------------------------------------------------------------
    int GetCategoryCount() const { return m_categories.GetCount(); }
    int FindFileCategory(LPCSTR extension, DWORD excludeMask, DWORD requireMask) const {
        return m_categories.Find(extension, excludeMask, requireMask);
    }
    int GetDocumentCategory() const { return m_categories.FindDocumentCategory(); }
    LPCSTR GetCategoryName(int i) const { return m_categories.GetName(i); }
    DWORD GetCategoryFlags(int i) const { return m_categories.GetFlags(i); }
    WORD GetCategoryBitmap(int i) const { return m_categories.GetBitmap(i); }
    // The list icon of a node by its flags, and of a hotword by its link type.
    static WORD GetNodeBitmap(WORD flags);
    static WORD GetHotwordBitmap(LONG type);
    LPCSTR GetCategoryKey(int i) const { return m_categories.GetKey(i); }
    int GetCategoryExtensionCount(int i) const { return m_categories.GetExtensionCount(i); }
    LPCSTR GetCategoryExtension(int i, int j) const { return m_categories.GetExtension(i, j); }
    BOOL AddUserCategory(LPCSTR name, DWORD flags) { return m_categories.AddUser(name, flags); }
    BOOL AddCategoryExtension(int i, LPCSTR extension) {
        return m_categories.AddExtension(i, extension);
    }
    // -1 for a category without a key, or on failure.
    LONG GetCategoryFileCount(int i);
    // File n of a category (A); "" when there is none.
    LPCSTR GetCategoryFile(int i, LONG n);
    // The index of path in the category's list (by name and extension for a relative path);
    // -1 when absent.
    LONG FindCategoryFile(int i, LPCSTR path);
    BOOL HasCategoryFiles(int i);
    BOOL HasFilesOfExtension(LPCSTR extension);
    // Adds the path in order (without case), once; TRUE.
    BOOL AddCategoryFile(int i, LPCSTR path);
    // Removes the path; a source document takes its rule assignments with it.
    BOOL RemoveCategoryFile(int i, LPCSTR path);

    // The named lists (A): source documents in lower case, index files, rule files.
    virtual int GetTextFileCount();
    virtual LPCSTR GetTextFile(int n);
    virtual int GetIndexFileCount();
    virtual LPCSTR GetIndexFile(int n);
    int GetStructureRuleFileCount();
    LPCSTR GetStructureRuleFileEntry(int n);
    int GetHyperlinkRuleFileCount();
    LPCSTR GetHyperlinkRuleFileEntry(int n);
    virtual BOOL HasCommonWordFile();
    virtual LPCSTR GetCommonWordFile();
    virtual BOOL HasSynonymFile();
    virtual LPCSTR GetSynonymFile();

    // --- The companion INI and settings --------------------------------------------------------
    // The companion INI's path ("" when no project is open).
    const std::string& GetProjectIniPath() const { return m_strIniPath; }
    // A string of the companion INI (C); a null key lists the section's keys, each ended by a NUL,
    // the list by a second one.
    LPCSTR GetProjectIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, BOOL unescape);
    // A null value deletes the key, a null key the section. A failed write shows 2128.
    BOOL WriteProjectIniString(LPCSTR section, LPCSTR key, LPCSTR value, BOOL escape);
    int GetProjectIniInt(LPCSTR section, LPCSTR key, int defaultValue);
    BOOL WriteProjectIniInt(LPCSTR section, LPCSTR key, int value);
    // The program INI (programIni set; strings in A) or the companion INI (escaped).
    LPCSTR GetSettingString(BOOL programIni, LPCSTR section, LPCSTR key, LPCSTR defaultValue);
    int GetSettingInt(BOOL programIni, LPCSTR section, LPCSTR key, int defaultValue);
    BOOL WriteSettingString(BOOL programIni, LPCSTR section, LPCSTR key, LPCSTR value);
    BOOL WriteSettingInt(BOOL programIni, LPCSTR section, LPCSTR key, int value);
    BOOL RemoveSetting(BOOL programIni, LPCSTR section, LPCSTR key);
    // "Publish Files" directories (B), by default below the project directory.
    LPCSTR GetPublishDirectory();
    LPCSTR GetMacDirectory();
    LPCSTR GetWebDirectory();
    BOOL SetPublishDirectory(LPCSTR path);
    BOOL SetMacDirectory(LPCSTR path);
    BOOL SetWebDirectory(LPCSTR path);
    // "Build Defaults" OutOfDate and DBOutOfDate (default 1; 0 with no project); setting a flag
    // also marks the document modified.
    BOOL SetOutOfDate(int flag);
    BOOL SetDBOutOfDate(int flag);
    int GetOutOfDate();
    int GetDBOutOfDate();
    // While set, every source document counts as out of date (publishing sets it).
    BOOL m_bForceAll = FALSE;

    // --- Out-of-date tests ---------------------------------------------------------------------
    // Category -1 stands for the document category.
    BOOL IsDocumentOutOfDate(LPCSTR path, int category);
    BOOL IsDocumentChangedSinceScan(LPCSTR path, int category);
    // 1 use the library, 2 go on without the library file, 0 stop.
    int CheckLibraryReady(LPCSTR libraryPath, BOOL missingIsFatal, BOOL ask);

    // --- Rule assignments ----------------------------------------------------------------------
    void GetStructureRuleFile(LPCSTR document, std::string& out);
    void SetStructureRuleFile(LPCSTR document, LPCSTR ruleFile);
    void ClearStructureRuleFile(LPCSTR document);
    void RemoveStructureRuleFile(LPCSTR ruleFile);
    int GetHyperlinkRuleCount(LPCSTR document);
    void GetHyperlinkRuleFile(LPCSTR document, int n, std::string& out);
    void AddHyperlinkRuleFile(LPCSTR document, LPCSTR ruleFile);
    void ClearHyperlinkRuleFiles(LPCSTR document);
    void RemoveHyperlinkRuleFile(LPCSTR ruleFile);

    // --- Word commands (each followed by WpResetArguments) and editing -------------------------
    BOOL WordDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag);
    BOOL WordDocFromRtf(LPCSTR rtfPath, LPCSTR document);
    BOOL WordFileOpen(LPCSTR path, BOOL* reached);
    BOOL WordDocsOpen(int* count1, int* count2, int* count3);
    BOOL WordSaveAndClose(LPCSTR path, BOOL flag);
    BOOL WordFindHotword(LPCSTR document, LPCSTR hotword);
    BOOL WordFindNode(LPCSTR document, LPCSTR node);
    BOOL WordGotoPara(LPCSTR document, LONG paragraph);
    // The file class's "quorvel\open\command" with the project directory put in for "%2".
    std::string GetProductOpenCommand(LPCSTR extension);
    // Opens a project file in its editor: Word, the product's command or the shell's open verb.
    virtual BOOL EditFile(LPCSTR path, BOOL useProductCommand);

    void OnFileClose();
    const MessageMap& GetMessageMap() const override;

protected:
    CQvView* FirstView() const;
    // The lists of a key, read whole; FALSE with the problem recorded.
    BOOL ReadList(LPCSTR key, std::vector<std::string>& values) const;
    // Closes the project; a receiver of QVQueryClose may refuse unless mayRefuse is clear.
    // TRUE when the project was closed.
    BOOL CloseProject(BOOL mayRefuse);
    // An entry of __PROJECT__ read into out; FALSE with the failure recorded.
    BOOL ReadEntry(LPCSTR key, int index, std::string& out);
    LPCSTR NamedListEntry(LPCSTR key, int n, BOOL lower);
    int NamedListCount(LPCSTR key);
    LPCSTR PublishDirectory(LPCSTR key, LPCSTR subdirectory);
    // The source documents' rule files, in the order the out-of-date tests look at them.
    std::vector<std::string> RuleFilesOf(LPCSTR document);
    BOOL IsOutOfDate(LPCSTR path, int category, BOOL useScanAll);
    CRuleAssignments Assignments() const { return CRuleAssignments(m_link.GetHandle()); }
    std::vector<std::string> DocumentFiles();

    CLinkDatabase m_link;
    BOOL m_bOpening = FALSE;
    CFileCategoryTable m_categories;
    std::string m_scratchA, m_scratchB, m_scratchC;
    BOOL m_bProjectOpen = FALSE;
    std::string m_strIniPath;
};
