// The built-in file categories and their lookup (see file_category.h).
#include "app/file_category.h"

#include "platform/core/codepage.h"

namespace {

// Copies a fixed table of categories into objects the project can extend, and answers questions
// about them by index or by extension. A row's place in the table is its category index and also
// its rank in Find, which returns the first match; added categories come after. The getters go
// through Get, which turns a bad index into null, and they answer 0 or null from that.
struct BuiltIn {
    const char* name;
    std::vector<const char*> extensions;
    const char* key;
    DWORD flags;
    WORD bitmap;
};

// Order matters. ".qvx" is in row 1, a filter group, and in row 8, so Find gives 8 only when
// filter groups are excluded. There must be kBuiltInCategories rows: a missing one would be
// zeroed, and its null name could not be copied.
const BuiltIn kBuiltIn[kBuiltInCategories] = {
    {"Document Files", {".doc", ".rtf"}, "__TEXTFILES__", 0x70000, 182},
    {"All Quorvel Files", {".qvx", ".qvc", ".qvm", ".qvd", ".qvh"}, "", 1, 191},
    {"Graphics",
     {".bmp", ".gif", ".jpg", ".jff", ".jtf", ".tif", ".cmp", ".pcx", ".tga", ".wmf", ".eps",
      ".wpg", ".pcd"},
     "PictureFiles",
     0x30000,
     199},
    {"Multimedia Files", {".avi", ".wav", ".mid", ".rmi"}, "", 1, 191},
    {"Hotspot Picture Files", {".qvp"}, "", 5, 191},
    {"Common Word File", {".qvc"}, "__CWDFILE__", 2, 188},
    {"Synonym File", {".qvm"}, "__SYNFILE__", 2, 187},
    {"Palette File", {".pal"}, "PaletteFile", 2, 227},
    {"Index Files", {".qvx"}, "__INDEXFILES__", 0x30000, 183},
    {"Structure Rule Files", {".qvd"}, "__STRUCTFILES__", 0, 190},
    {"HyperLink Rule Files", {".qvh"}, "__HYPERLINKFILES__", 0, 189},
    {"Video for Windows Files", {".avi"}, "VideoFiles", 0x30000, 184},
    {"MIDI Sequencer Files", {".mid", ".rmi"}, "MidiFiles", 0x30000, 185},
    {"Sound Files", {".wav"}, "SoundFiles", 0x30000, 186},
    {"Baggage Files", {}, "__BAGGAGEFILES__", 4, 191},
};

}  // namespace

CFileCategoryTable::CFileCategoryTable() {
    for (const BuiltIn& b : kBuiltIn) {
        // Each category is allocated on its own, so a pointer from Get stays valid when AddUser
        // makes the vector grow.
        auto c = std::make_unique<CFileCategory>();
        c->m_name = b.name;
        for (const char* e : b.extensions) c->m_extensions.emplace_back(e);
        c->m_key = b.key;
        c->m_flags = b.flags;
        c->m_bitmap = b.bitmap;
        m_categories.push_back(std::move(c));
    }
}

const CFileCategory* CFileCategoryTable::Get(int i) const {
    return i >= 0 && i < GetCount() ? m_categories[static_cast<std::size_t>(i)].get() : nullptr;
}

int CFileCategoryTable::Find(LPCSTR extension, DWORD excludeMask, DWORD requireMask) const {
    if (!extension) return -1;
    // A file dialog pattern such as "*.doc" is thus looked up as ".doc".
    if (*extension == '*') ++extension;
    for (int i = 0; i < GetCount(); ++i) {
        const CFileCategory& c = *m_categories[static_cast<std::size_t>(i)];
        // With requireMask 0x10000, flags of 0x70000 pass and flags of 0 do not; a zero mask rules
        // nothing out.
        if ((c.m_flags & excludeMask) || (c.m_flags & requireMask) != requireMask) continue;
        for (const std::string& e : c.m_extensions)
            if (AnsiEqualNoCase(e, extension)) return i;
    }
    return -1;
}

LPCSTR CFileCategoryTable::GetName(int i) const {
    const CFileCategory* c = Get(i);
    return c ? c->m_name.c_str() : nullptr;
}

DWORD CFileCategoryTable::GetFlags(int i) const {
    const CFileCategory* c = Get(i);
    return c ? c->m_flags : 0;
}

WORD CFileCategoryTable::GetBitmap(int i) const {
    const CFileCategory* c = Get(i);
    // Filter groups do carry a bitmap number in the table, but it is not handed out.
    return c && !(c->m_flags & kCategoryFilterGroup) ? c->m_bitmap : 0;
}

LPCSTR CFileCategoryTable::GetKey(int i) const {
    const CFileCategory* c = Get(i);
    // The flag is tested as well as the key, because AddUser gives even a filter group a key.
    return c && !(c->m_flags & kCategoryFilterGroup) && !c->m_key.empty() ? c->m_key.c_str()
                                                                          : nullptr;
}

int CFileCategoryTable::GetExtensionCount(int i) const {
    const CFileCategory* c = Get(i);
    return c ? static_cast<int>(c->m_extensions.size()) : 0;
}

LPCSTR CFileCategoryTable::GetExtension(int i, int j) const {
    const CFileCategory* c = Get(i);
    if (!c || j < 0 || j >= static_cast<int>(c->m_extensions.size())) return nullptr;
    // The pointer is good only until an extension is added to this category, as the vector may
    // then move its strings.
    return c->m_extensions[static_cast<std::size_t>(j)].c_str();
}

BOOL CFileCategoryTable::AddUser(LPCSTR name, DWORD flags) {
    auto c = std::make_unique<CFileCategory>();
    c->m_name = name ? name : "";
    c->m_flags = flags;
    // The count is read before the append, hence the + 1. No method removes a category, so a
    // number is not used twice. Find cannot return the new category until AddExtension gives it an
    // extension.
    c->m_key = "__USER" + std::to_string(GetCount() + 1) + "__";
    m_categories.push_back(std::move(c));
    return TRUE;
}

BOOL CFileCategoryTable::AddExtension(int i, LPCSTR extension) {
    if (!Get(i)) return FALSE;
    // The text is stored as given, without a check for duplicates. Find compares whole strings, so
    // the caller must include the leading dot.
    m_categories[static_cast<std::size_t>(i)]->m_extensions.emplace_back(extension ? extension
                                                                                   : "");
    return TRUE;
}
