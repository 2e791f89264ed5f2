// The calls of the link database over its in-memory working copy: handles, entries, nodes,
// hotword links and reference links, with the last error of each handle. The project file is
// touched only by QVLNKOPEN and QVLNKSAVE (qvlnk_file.cpp).
#include "platform/libs/qvlnk/qvlnk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"

namespace qvlnk {

std::string Fold(const std::string& text) {
    return AnsiUpperString(text);
}

namespace {

struct Database {
    Content content;
    std::string projectPath;  // DOS path of the project file, empty for a new project
    SHORT errorCode = QVLNK_OK;
    std::string errorText = "No error.";
};

struct Registry {
    std::map<QVLNKHANDLE, std::unique_ptr<Database>> databases;
    QVLNKHANDLE next = 1;
    SHORT badHandleCode = QVLNK_OK;  // the last error of calls on unknown handles
    std::string badHandleText = "No error.";
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

// The database of a call: found and its error cleared, or null with the handle error recorded.
Database* Begin(QVLNKHANDLE h) {
    Registry& r = Reg();
    auto it = r.databases.find(h);
    if (it == r.databases.end()) {
        r.badHandleCode = QVLNK_ERR_HANDLE;
        r.badHandleText = "The link database handle is not valid.";
        return nullptr;
    }
    it->second->errorCode = QVLNK_OK;
    it->second->errorText = "No error.";
    return it->second.get();
}

BOOL Fail(Database* db, SHORT code, std::string text) {
    db->errorCode = code;
    db->errorText = std::move(text);
    return FALSE;
}

BOOL CopyOut(Database* db, const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return Fail(db, QVLNK_ERR_ARGUMENT, "No buffer was given.");
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

// A required text: not null, and (for names) not empty and at most 255 bytes.
bool CheckText(Database* db, LPCSTR text, const char* what) {
    if (!text) {
        Fail(db, QVLNK_ERR_ARGUMENT, std::string("No ") + what + " was given.");
        return false;
    }
    return true;
}

bool CheckName(Database* db, LPCSTR name, const char* what) {
    if (!name || !*name) {
        Fail(db, QVLNK_ERR_ARGUMENT, std::string("No ") + what + " was given.");
        return false;
    }
    if (std::strlen(name) > static_cast<size_t>(QVLNK_MAX_NAME)) {
        Fail(db, QVLNK_ERR_TOOLONG,
             std::string("The ") + what + " is longer than 255 characters: \"" +
                 std::string(name, 40) + "...\".");
        return false;
    }
    return true;
}

bool CheckKind(Database* db, int kind) {
    if (kind == QVLNK_KIND_HOTWORD || kind == QVLNK_KIND_NODE) return true;
    Fail(db, QVLNK_ERR_ARGUMENT, "The reference link kind must be 0 (hotword) or 1 (node).");
    return false;
}

bool CheckIndex(Database* db, LONG index, size_t count, const char* what) {
    if (index >= 0 && static_cast<size_t>(index) < count) return true;
    Fail(db, QVLNK_ERR_RANGE,
         std::string("There is no ") + what + " number " + std::to_string(index) + ".");
    return false;
}

template <typename T>
typename std::vector<T>::iterator LowerBound(std::vector<T>& list, const std::string& fold) {
    return std::lower_bound(list.begin(), list.end(), fold,
                            [](const T& a, const std::string& f) { return a.fold < f; });
}

template <typename T>
T* FindSorted(std::vector<T>& list, const std::string& fold) {
    auto it = LowerBound(list, fold);
    return it != list.end() && it->fold == fold ? &*it : nullptr;
}

template <typename T>
LONG PosSorted(std::vector<T>& list, const std::string& fold) {
    auto it = LowerBound(list, fold);
    return it != list.end() && it->fold == fold ? static_cast<LONG>(it - list.begin()) : -1;
}

bool IsNodeLink(BYTE type) {
    return type == QVLNK_LINK_JUMP || type == QVLNK_LINK_FLIP || type == QVLNK_LINK_POPUP ||
           type == QVLNK_LINK_FLOATING;
}

std::vector<Category>::iterator FindCategory(ReferenceSource& rs, const std::string& fold) {
    return std::find_if(rs.categories.begin(), rs.categories.end(),
                        [&](const Category& c) { return Fold(c.name) == fold; });
}

bool HasNode(const Category& c, const std::string& fold) {
    return std::any_of(c.nodes.begin(), c.nodes.end(),
                       [&](const std::string& n) { return Fold(n) == fold; });
}

ReferenceSource* FindSource(Database* db, int kind, LPCSTR source) {
    auto it = db->content.references.find({kind, Fold(source)});
    return it == db->content.references.end() ? nullptr : &it->second;
}

const EntryList* FindEntries(Database* db, LPCSTR section, LPCSTR key) {
    auto it = db->content.entries.find({Fold(section), Fold(key)});
    return it == db->content.entries.end() ? nullptr : &it->second;
}

std::vector<std::string> HotwordsToNode(Database* db, LPCSTR node) {
    std::string fold = Fold(node);
    std::vector<std::string> out;
    for (const Hotword& hw : db->content.hotwords)
        if (IsNodeLink(hw.type) && Fold(hw.target) == fold) out.push_back(hw.id);
    return out;
}

std::vector<std::string> SourcesToNode(Database* db, int kind, LPCSTR node) {
    std::string fold = Fold(node);
    std::vector<std::string> out;
    for (const auto& [key, rs] : db->content.references) {
        if (rs.kind != kind) continue;
        if (std::any_of(rs.categories.begin(), rs.categories.end(),
                        [&](const Category& c) { return HasNode(c, fold); }))
            out.push_back(rs.source);
    }
    return out;
}

std::vector<std::string> AllCategories(Database* db) {
    std::map<std::string, std::string> byFold;
    for (const auto& [key, rs] : db->content.references)
        for (const Category& c : rs.categories) byFold.emplace(Fold(c.name), c.name);
    std::vector<std::string> out;
    for (auto& [fold, name] : byFold) out.push_back(name);
    return out;
}

// The getters share one shape: look the list up, check the index, copy the text out.
template <typename Out>
BOOL GetFromList(Database* db, const std::vector<std::string>& list, LONG index, Out&& copy,
                 const char* what) {
    if (!CheckIndex(db, index, list.size(), what)) return FALSE;
    return copy(list[static_cast<size_t>(index)]);
}

}  // namespace
}  // namespace qvlnk

using namespace qvlnk;

QVLNKHANDLE QVLNKREGISTER() {
    Registry& r = Reg();
    auto db = std::unique_ptr<Database>(new (std::nothrow) Database);
    if (!db) return 0;
    QVLNKHANDLE h = r.next++;
    if (r.next == 0) r.next = 1;
    r.databases[h] = std::move(db);
    return h;
}

BOOL QVLNKDEREGISTER(QVLNKHANDLE h) {
    if (!Begin(h)) return FALSE;
    Reg().databases.erase(h);
    return TRUE;
}

BOOL QVLNKNEW(QVLNKHANDLE h) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    db->content = Content();
    db->projectPath.clear();
    return TRUE;
}

BOOL QVLNKOPEN(QVLNKHANDLE h, LPCSTR path) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!path || !*path) return Fail(db, QVLNK_ERR_ARGUMENT, "No project file name was given.");
    std::string dosPath = dosns::FullPath(path);
    std::string host;
    if (WORD dosError = dosns::ToHost(path, dosns::Resolve::Existing, host); dosError != 0)
        return Fail(db, QVLNK_ERR_NOPROJECT,
                    "The project file \"" + dosPath + "\" could not be found (DOS error " +
                        std::to_string(dosError) + ").");
    Content loaded;
    std::string message;
    if (SHORT code = LoadProjectFile(host, dosPath, loaded, message); code != QVLNK_OK)
        return Fail(db, code, message);
    db->content = std::move(loaded);
    db->projectPath = dosPath;
    return TRUE;
}

BOOL QVLNKSAVE(QVLNKHANDLE h, LPCSTR path) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!path || !*path) return Fail(db, QVLNK_ERR_ARGUMENT, "No project file name was given.");
    std::string dosPath = dosns::FullPath(path);
    std::string host;
    if (WORD dosError = dosns::ToHost(path, dosns::Resolve::Create, host); dosError != 0)
        return Fail(db, QVLNK_ERR_WRITE,
                    "The project file \"" + dosPath + "\" could not be created (DOS error " +
                        std::to_string(dosError) + ").");
    std::string message;
    if (SHORT code = SaveProjectFile(host, dosPath, db->content, message); code != QVLNK_OK)
        return Fail(db, code, message);
    db->projectPath = dosPath;
    return TRUE;
}

BOOL QVLNKCLOSE(QVLNKHANDLE h) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    db->content = Content();
    db->projectPath.clear();
    return TRUE;
}

SHORT QVLNKLASTERRORCODE(QVLNKHANDLE h) {
    Registry& r = Reg();
    auto it = r.databases.find(h);
    return it == r.databases.end() ? r.badHandleCode : it->second->errorCode;
}

BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, std::string& text) {
    Registry& r = Reg();
    auto it = r.databases.find(h);
    text = it == r.databases.end() ? r.badHandleText : it->second->errorText;
    return TRUE;
}

BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return FALSE;
    std::string text;
    QVLNKLASTERRORMSG(h, text);
    lstrcpyn(buffer, text.c_str(), size);
    return TRUE;
}

// Entries.

LONG QVLNKNUMENTRIES(QVLNKHANDLE h, LPCSTR section, LPCSTR key) {
    Database* db = Begin(h);
    if (!db) return -1;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key")) return -1;
    const EntryList* list = FindEntries(db, section, key);
    return list ? static_cast<LONG>(list->values.size()) : 0;
}

BOOL QVLNKGETENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LONG index, std::string& value) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key")) return FALSE;
    const EntryList* list = FindEntries(db, section, key);
    if (!CheckIndex(db, index, list ? list->values.size() : 0, "entry")) return FALSE;
    value = list->values[static_cast<size_t>(index)];
    return TRUE;
}

BOOL QVLNKGETENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LONG index, LPSTR buffer, int size) {
    std::string value;
    if (!QVLNKGETENTRY(h, section, key, index, value)) return FALSE;
    return CopyOut(Begin(h), value, buffer, size);
}

BOOL QVLNKADDENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LPCSTR value) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key") ||
        !CheckText(db, value, "value"))
        return FALSE;
    EntryList& list = db->content.entries[{Fold(section), Fold(key)}];
    if (list.values.empty()) {
        list.section = section;
        list.key = key;
    }
    list.values.emplace_back(value);
    return TRUE;
}

BOOL QVLNKREMOVEENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LPCSTR value) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key") ||
        !CheckText(db, value, "value"))
        return FALSE;
    auto it = db->content.entries.find({Fold(section), Fold(key)});
    if (it != db->content.entries.end()) {
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const std::string& x) { return AnsiEqualNoCase(x, value); });
        if (v != values.end()) {
            values.erase(v);
            if (values.empty()) db->content.entries.erase(it);
            return TRUE;
        }
    }
    return Fail(
        db, QVLNK_ERR_NOTFOUND,
        std::string("The value \"") + value + "\" is not an entry of " + section + "/" + key + ".");
}

BOOL QVLNKCLEARENTRIES(QVLNKHANDLE h, LPCSTR section, LPCSTR key) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key")) return FALSE;
    db->content.entries.erase({Fold(section), Fold(key)});
    return TRUE;
}

// Nodes.

LONG QVLNKNUMNODES(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(db->content.nodes.size()) : -1;
}

BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, std::string& id) {
    Database* db = Begin(h);
    if (!db || !CheckIndex(db, index, db->content.nodes.size(), "node")) return FALSE;
    id = db->content.nodes[static_cast<size_t>(index)].id;
    return TRUE;
}

BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string id;
    return QVLNKGETNODEID(h, index, id) && CopyOut(Begin(h), id, buffer, size);
}

LONG QVLNKNODEPOS(QVLNKHANDLE h, LPCSTR id) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return -1;
    LONG pos = PosSorted(db->content.nodes, Fold(id));
    if (pos < 0) Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    return pos;
}

BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, std::string& name, WORD* flags) {
    if (flags) *flags = 0;
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return FALSE;
    const Node* node = FindSorted(db->content.nodes, Fold(id));
    if (!node) return Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    name = node->name;
    if (flags) *flags = node->flags;
    return TRUE;
}

BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, LPSTR name, int size, WORD* flags) {
    std::string text;
    if (!QVLNKGETNODEINFO(h, id, text, flags)) return FALSE;
    return name ? CopyOut(Begin(h), text, name, size) : TRUE;
}

BOOL QVLNKADDNODE(QVLNKHANDLE h, LPCSTR id, LPCSTR name, WORD flags) {
    Database* db = Begin(h);
    if (!db || !CheckName(db, id, "node id")) return FALSE;
    if (name && std::strlen(name) > static_cast<size_t>(QVLNK_MAX_NAME)) {
        CheckName(db, name, "node name");
        return FALSE;
    }
    std::string fold = Fold(id);
    auto it = LowerBound(db->content.nodes, fold);
    if (it == db->content.nodes.end() || it->fold != fold)
        it = db->content.nodes.insert(it, Node{fold, id, {}, 0});
    it->name = name ? name : "";
    it->flags = flags;
    return TRUE;
}

BOOL QVLNKREMOVENODE(QVLNKHANDLE h, LPCSTR id) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return FALSE;
    auto it = LowerBound(db->content.nodes, Fold(id));
    if (it == db->content.nodes.end() || it->fold != Fold(id))
        return Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    db->content.nodes.erase(it);
    return TRUE;
}

// Hotword links.

LONG QVLNKNUMHOTWORDS(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(db->content.hotwords.size()) : -1;
}

BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, std::string& hotword) {
    Database* db = Begin(h);
    if (!db || !CheckIndex(db, index, db->content.hotwords.size(), "hotword")) return FALSE;
    hotword = db->content.hotwords[static_cast<size_t>(index)].id;
    return TRUE;
}

BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string id;
    return QVLNKGETHOTWORDID(h, index, id) && CopyOut(Begin(h), id, buffer, size);
}

LONG QVLNKHOTWORDPOS(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return -1;
    LONG pos = PosSorted(db->content.hotwords, Fold(hotword));
    if (pos < 0)
        Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no hotword \"") + hotword + "\".");
    return pos;
}

BOOL QVLNKADDHOTWORDLINK(QVLNKHANDLE h, BYTE type, LPCSTR hotword, LPCSTR target, WORD flags) {
    Database* db = Begin(h);
    if (!db || !CheckName(db, hotword, "hotword")) return FALSE;
    if (target && std::strlen(target) > static_cast<size_t>(QVLNK_MAX_NAME)) {
        CheckName(db, target, "link target");
        return FALSE;
    }
    bool registerOnly = type == QVLNK_LINK_NONE && (!target || !*target);
    std::string fold = Fold(hotword);
    auto it = LowerBound(db->content.hotwords, fold);
    if (it != db->content.hotwords.end() && it->fold == fold) {
        if (registerOnly) return TRUE;
    } else {
        it = db->content.hotwords.insert(it, Hotword{fold, hotword, 0, {}, 0});
    }
    it->type = type;
    it->target = target ? target : "";
    it->flags = flags;
    return TRUE;
}

LONG QVLNKGETHOTWORDLINKTYPE(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return -1;
    const Hotword* hw = FindSorted(db->content.hotwords, Fold(hotword));
    if (!hw) {
        Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no hotword \"") + hotword + "\".");
        return -1;
    }
    return hw->type;
}

BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, std::string& target, WORD* flags) {
    if (flags) *flags = 0;
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return FALSE;
    const Hotword* hw = FindSorted(db->content.hotwords, Fold(hotword));
    if (!hw)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("There is no hotword \"") + hotword + "\".");
    target = hw->target;
    if (flags) *flags = hw->flags;
    return TRUE;
}

BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, LPSTR target, int size, WORD* flags) {
    std::string text;
    if (!QVLNKGETHOTWORDLINKINFO(h, hotword, text, flags)) return FALSE;
    return CopyOut(Begin(h), text, target, size);
}

BOOL QVLNKREMOVEHOTWORDLINK(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return FALSE;
    std::string fold = Fold(hotword);
    auto it = LowerBound(db->content.hotwords, fold);
    if (it == db->content.hotwords.end() || it->fold != fold)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("There is no hotword \"") + hotword + "\".");
    db->content.hotwords.erase(it);
    db->content.references.erase({QVLNK_KIND_HOTWORD, fold});
    return TRUE;
}

LONG QVLNKNUMHOTWORDLINKSTONODE(QVLNKHANDLE h, LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, node, "node id")) return -1;
    return static_cast<LONG>(HotwordsToNode(db, node).size());
}

BOOL QVLNKGETHOTWORDLINKTONODE(QVLNKHANDLE h, LPCSTR node, LONG index, std::string& hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, node, "node id")) return FALSE;
    return GetFromList(
        db, HotwordsToNode(db, node), index,
        [&](const std::string& s) {
            hotword = s;
            return TRUE;
        },
        "hotword link to that node");
}

BOOL QVLNKGETHOTWORDLINKTONODE(QVLNKHANDLE h, LPCSTR node, LONG index, LPSTR buffer, int size) {
    std::string text;
    return QVLNKGETHOTWORDLINKTONODE(h, node, index, text) && CopyOut(Begin(h), text, buffer, size);
}

// Reference links.

LONG QVLNKNUMREFERENCECATEGORIES(QVLNKHANDLE h, int kind, LPCSTR source) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source")) return -1;
    const ReferenceSource* rs = FindSource(db, kind, source);
    return rs ? static_cast<LONG>(rs->categories.size()) : 0;
}

BOOL QVLNKGETREFERENCECATEGORY(QVLNKHANDLE h, int kind, LPCSTR source, LONG index,
                               std::string& category) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source")) return FALSE;
    const ReferenceSource* rs = FindSource(db, kind, source);
    if (!CheckIndex(db, index, rs ? rs->categories.size() : 0, "reference category")) return FALSE;
    category = rs->categories[static_cast<size_t>(index)].name;
    return TRUE;
}

BOOL QVLNKGETREFERENCECATEGORY(QVLNKHANDLE h, int kind, LPCSTR source, LONG index, LPSTR buffer,
                               int size) {
    std::string text;
    return QVLNKGETREFERENCECATEGORY(h, kind, source, index, text) &&
           CopyOut(Begin(h), text, buffer, size);
}

LONG QVLNKNUMREFERENCENODES(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source") ||
        !CheckText(db, category, "category"))
        return -1;
    ReferenceSource* rs = FindSource(db, kind, source);
    if (!rs) return 0;
    auto cat = FindCategory(*rs, Fold(category));
    return cat == rs->categories.end() ? 0 : static_cast<LONG>(cat->nodes.size());
}

BOOL QVLNKGETREFERENCENODE(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LONG index,
                           std::string& node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source") ||
        !CheckText(db, category, "category"))
        return FALSE;
    ReferenceSource* rs = FindSource(db, kind, source);
    const Category* cat = nullptr;
    if (rs) {
        auto it = FindCategory(*rs, Fold(category));
        if (it != rs->categories.end()) cat = &*it;
    }
    if (!CheckIndex(db, index, cat ? cat->nodes.size() : 0, "reference node")) return FALSE;
    node = cat->nodes[static_cast<size_t>(index)];
    return TRUE;
}

BOOL QVLNKGETREFERENCENODE(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LONG index,
                           LPSTR buffer, int size) {
    std::string text;
    return QVLNKGETREFERENCENODE(h, kind, source, category, index, text) &&
           CopyOut(Begin(h), text, buffer, size);
}

BOOL QVLNKADDREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckName(db, source, "source") ||
        !CheckName(db, category, "category") || !CheckName(db, node, "node id"))
        return FALSE;
    std::string sourceFold = Fold(source);
    if (kind == QVLNK_KIND_HOTWORD) {
        auto it = LowerBound(db->content.hotwords, sourceFold);
        if (it == db->content.hotwords.end() || it->fold != sourceFold)
            db->content.hotwords.insert(it,
                                        Hotword{sourceFold, source, QVLNK_LINK_REFERENCE, {}, 0});
        else if (it->type == QVLNK_LINK_NONE)
            it->type = QVLNK_LINK_REFERENCE;
    }
    ReferenceSource& rs = db->content.references[{kind, sourceFold}];
    if (rs.categories.empty()) {
        rs.kind = kind;
        rs.source = source;
    }
    auto cat = FindCategory(rs, Fold(category));
    if (cat == rs.categories.end()) {
        rs.categories.push_back(Category{category, {}});
        cat = rs.categories.end() - 1;
    }
    if (!HasNode(*cat, Fold(node))) cat->nodes.emplace_back(node);
    return TRUE;
}

BOOL QVLNKREMOVEREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category,
                              LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source")) return FALSE;
    auto it = db->content.references.find({kind, Fold(source)});
    bool removeAll = !category && !node;
    if (it == db->content.references.end()) {
        if (removeAll) return TRUE;
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("\"") + source + "\" has no reference links.");
    }
    if (removeAll) {
        db->content.references.erase(it);
        return TRUE;
    }
    std::string categoryFold = category ? Fold(category) : std::string();
    std::string nodeFold = node ? Fold(node) : std::string();
    bool removed = false;
    auto& cats = it->second.categories;
    for (auto c = cats.begin(); c != cats.end();) {
        if (category && Fold(c->name) != categoryFold) {
            ++c;
            continue;
        }
        size_t before = c->nodes.size();
        if (node)
            std::erase_if(c->nodes, [&](const std::string& n) { return Fold(n) == nodeFold; });
        else
            c->nodes.clear();
        removed = removed || c->nodes.size() != before;
        c = c->nodes.empty() ? cats.erase(c) : c + 1;
    }
    if (cats.empty()) db->content.references.erase(it);
    if (!removed)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("No reference link of \"") + source + "\" matches.");
    return TRUE;
}

LONG QVLNKNUMREFERENCELINKSTONODE(QVLNKHANDLE h, int kind, LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, node, "node id")) return -1;
    return static_cast<LONG>(SourcesToNode(db, kind, node).size());
}

BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index,
                                 std::string& source) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, node, "node id")) return FALSE;
    return GetFromList(
        db, SourcesToNode(db, kind, node), index,
        [&](const std::string& s) {
            source = s;
            return TRUE;
        },
        "reference link to that node");
}

BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index, LPSTR buffer,
                                 int size) {
    std::string text;
    return QVLNKGETREFERENCELINKTONODE(h, kind, node, index, text) &&
           CopyOut(Begin(h), text, buffer, size);
}

LONG QVLNKNUMCATEGORIES(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(AllCategories(db).size()) : -1;
}

BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, std::string& category) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    return GetFromList(
        db, AllCategories(db), index,
        [&](const std::string& s) {
            category = s;
            return TRUE;
        },
        "category");
}

BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string text;
    return QVLNKGETCATEGORYNAME(h, index, text) && CopyOut(Begin(h), text, buffer, size);
}
