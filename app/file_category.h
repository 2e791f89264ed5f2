// The file categories of a project: each kind of file a project holds (source documents,
// pictures, sounds, index definitions, rule files...) with its extensions, display name, the
// __PROJECT__ key that lists the project's files of it, its flags and icon. The table starts with
// the fifteen built-in categories; categories added through automation follow them. The project
// document owns one table and answers its category getters from it; a bad index gives 0 or none
// (a null string) and no message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// Category flags.
constexpr DWORD kCategoryFilterGroup = 0x0001;  // only offers its extensions to the file dialog
constexpr DWORD kCategorySingleFile = 0x0002;   // the project holds at most one file of it
constexpr DWORD kCategoryHidden = 0x0004;       // the Project Files dialog does not list it
constexpr DWORD kCategoryCompiled = 0x10000;    // compiled by the build
constexpr DWORD kCategoryValidated = 0x20000;   // validated by the build's validation stage
constexpr DWORD kCategoryIndexed = 0x40000;     // indexed into the full-text concordance

constexpr int kBuiltInCategories = 15;
constexpr WORD kDefaultCategoryBitmap = 191;

class CFileCategory {
public:
    virtual ~CFileCategory() = default;

    std::vector<std::string> m_extensions;  // each with its leading dot
    std::string m_name;
    std::string m_key;  // empty for a filter group
    DWORD m_flags = 0;
    WORD m_bitmap = kDefaultCategoryBitmap;
};

class CFileCategoryTable {
public:
    // The built-in categories, in their order.
    CFileCategoryTable();

    int GetCount() const { return static_cast<int>(m_categories.size()); }
    // The category, or null for a bad index.
    const CFileCategory* Get(int i) const;
    // The first category whose flags share no bit with excludeMask, hold every bit of
    // requireMask and that lists the extension (without case; a leading '*' is skipped); -1 when
    // none does.
    int Find(LPCSTR extension, DWORD excludeMask, DWORD requireMask) const;
    // The category of the project's source documents: the one compiled by the build that lists
    // ".rtf".
    int FindDocumentCategory() const {
        return Find(".rtf", kCategoryFilterGroup, kCategoryCompiled);
    }

    LPCSTR GetName(int i) const;
    DWORD GetFlags(int i) const;
    WORD GetBitmap(int i) const;  // 0 for a filter group
    LPCSTR GetKey(int i) const;   // none for a filter group or an empty key
    int GetExtensionCount(int i) const;
    LPCSTR GetExtension(int i, int j) const;

    // Appends a category with bitmap 191 and the key "__USER" + the new number of categories +
    // "__" (the first added to the built-in ones is __USER16__); TRUE.
    BOOL AddUser(LPCSTR name, DWORD flags);
    // Appends an extension; FALSE for a bad index.
    BOOL AddExtension(int i, LPCSTR extension);

private:
    std::vector<std::unique_ptr<CFileCategory>> m_categories;
};
