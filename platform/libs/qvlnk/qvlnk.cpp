// The calls of the link database over its in-memory working copy (qvlnk_working.h): handles,
// entries, nodes, hotword links and reference links, with the last error of each handle. The
// project file is touched only by QVLNKOPEN and QVLNKSAVE (qvlnk_file.cpp).
#include "platform/libs/qvlnk/qvlnk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"
#include "platform/libs/qvlnk/qvlnk_working.h"

namespace qvlnk {

// Folds a text with Windows-1252 upper-casing into the form used as key for sections, keys, ids,
// hotwords and sources. A lookup must fold its text the same way the insert did, or a stored item
// is not found. The spelling to show is stored beside the folded key.
std::string Fold(const std::string& text) {
    return AnsiUpperString(text);
}

namespace {

// What one handle owns: the working copy and the outcome of the last call on it. Begin resets the
// two error fields together and Fail sets them together, so code and text belong to the same
// failure.
struct Database {
    Working w;
    std::string projectPath;  // DOS path of the project file, empty for a new project
    SHORT errorCode = QVLNK_OK;
    std::string errorText = "No error.";
};

// The databases by handle, plus an error slot for calls whose handle has no Database to hold one.
// The slot is not cleared by later good calls; it keeps the last bad-handle error.
struct Registry {
    std::map<QVLNKHANDLE, std::unique_ptr<Database>> databases;
    // Handles start at 1 because QVLNKREGISTER answers 0 for failure.
    QVLNKHANDLE next = 1;
    SHORT badHandleCode = QVLNK_OK;  // the last error of calls on unknown handles
    std::string badHandleText = "No error.";
};

// The one registry, built on the first call, so a caller running during static initialisation
// still finds it constructed.
Registry& Reg() {
    static Registry registry;
    return registry;
}

// The database of a call: found and its error cleared, or null with the handle error recorded.
Database* Begin(QVLNKHANDLE h) {
    // Entry step of the calls that work on a database. Since it clears the error, it must not run
    // between a failure and the caller's reading of it. The pointer stays good until
    // QVLNKDEREGISTER erases the handle, as the map owns the Database through a unique_ptr.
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

// Records the failure and answers FALSE, so a BOOL call can return it directly. Calls that answer
// a LONG use it for its record alone and return -1 themselves.
BOOL Fail(Database* db, SHORT code, std::string text) {
    db->errorCode = code;
    db->errorText = std::move(text);
    return FALSE;
}

// Shared tail of the C-style getters. A text that does not fit is cut and still counts as success:
// "Hotword" into a buffer of 5 copies min(7, 4) = 4 bytes, giving "Hotw" and the NUL. A size of 1
// gives an empty text.
BOOL CopyOut(Database* db, const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return Fail(db, QVLNK_ERR_ARGUMENT, "No buffer was given.");
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

// A required text: not null, and (for names) not empty and at most 255 bytes.
bool CheckText(Database* db, LPCSTR text, const char* what) {
    // Refuses null alone; an empty text passes, so an empty section, key or value is valid for
    // entries.
    if (!text) {
        Fail(db, QVLNK_ERR_ARGUMENT, std::string("No ") + what + " was given.");
        return false;
    }
    return true;
}

// The stricter check, for texts that become stored ids or names: 255 bytes pass, 256 fail. The
// message quotes the first 40 bytes, which are sure to exist because the text is already known to
// be longer than 255.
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

// Run before a kind becomes part of a source key, so that no reference links can be filed under a
// kind other than the two known ones.
bool CheckKind(Database* db, int kind) {
    if (kind == QVLNK_KIND_HOTWORD || kind == QVLNK_KIND_NODE) return true;
    Fail(db, QVLNK_ERR_ARGUMENT, "The reference link kind must be 0 (hotword) or 1 (node).");
    return false;
}

// Accepts 0 to count - 1. The getters pass a count of 0 when their list pointer is null, so an
// absent list fails here with a range error and the pointer is not dereferenced afterwards.
bool CheckIndex(Database* db, LONG index, size_t count, const char* what) {
    if (index >= 0 && static_cast<size_t>(index) < count) return true;
    Fail(db, QVLNK_ERR_RANGE,
         std::string("There is no ") + what + " number " + std::to_string(index) + ".");
    return false;
}

// Linear search in the order the categories were first used. fold must already be folded by the
// caller; the stored names keep their spelling and are folded here for the comparison.
std::vector<Category>::iterator FindCategory(ReferenceSource& rs, const std::string& fold) {
    return std::find_if(rs.categories.begin(), rs.categories.end(),
                        [&](const Category& c) { return Fold(c.name) == fold; });
}

// Like FindCategory, expects a folded id and folds the stored spellings as it goes.
bool HasNode(const Category& c, const std::string& fold) {
    return std::any_of(c.nodes.begin(), c.nodes.end(),
                       [&](const std::string& n) { return Fold(n) == fold; });
}

// The kind is part of the key, so a hotword and a node with the same text are two separate
// sources. Null means the source has no reference links, which the callers treat as an empty list
// and not as an error.
ReferenceSource* FindSource(Database* db, int kind, LPCSTR source) {
    auto it = db->w.references.find({kind, Fold(source)});
    return it == db->w.references.end() ? nullptr : &it->second;
}

// Null when the key has no values: a list is erased with its last value, so a list that is found
// has at least one.
const EntryList* FindEntries(Database* db, LPCSTR section, LPCSTR key) {
    auto it = db->w.entries.find({Fold(section), Fold(key)});
    return it == db->w.entries.end() ? nullptr : &it->second;
}

// The derived lists by key, null when empty.
const FoldSeq<Named>* LinksTo(Database* db, LPCSTR node) {
    auto it = db->w.linksTo.find(Fold(node));
    return it == db->w.linksTo.end() ? nullptr : &it->second;
}

// Separate lists per kind: hotwords and nodes that refer to the same node are counted and indexed
// apart.
const FoldSeq<SourceUse>* ReferencesTo(Database* db, int kind, LPCSTR node) {
    auto it = db->w.referencesTo.find({kind, Fold(node)});
    return it == db->w.referencesTo.end() ? nullptr : &it->second;
}

}  // namespace
}  // namespace qvlnk

using namespace qvlnk;

// The nothrow allocation turns a failure to get memory for the Database object into the answer 0.
QVLNKHANDLE QVLNKREGISTER() {
    Registry& r = Reg();
    auto db = std::unique_ptr<Database>(new (std::nothrow) Database);
    if (!db) return 0;
    QVLNKHANDLE h = r.next++;
    // After handle 0xFFFFFFFF the unsigned counter wraps to 0, which would read as a failure, so
    // numbering goes on at 1.
    if (r.next == 0) r.next = 1;
    r.databases[h] = std::move(db);
    return h;
}

// Destroys the Database with its working copy, saved or not. Pointers obtained from Begin for this
// handle dangle afterwards.
BOOL QVLNKDEREGISTER(QVLNKHANDLE h) {
    if (!Begin(h)) return FALSE;
    Reg().databases.erase(h);
    return TRUE;
}

// Replaces the whole working copy at once, so the derived lists are emptied together with the data
// they are built from. The handle stays registered.
BOOL QVLNKNEW(QVLNKHANDLE h) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    db->w = Working();
    db->projectPath.clear();
    return TRUE;
}

// Works in stages that each may fail before the working copy is touched: resolve the DOS path to a
// host path, load into a separate Content, then convert and assign.
BOOL QVLNKOPEN(QVLNKHANDLE h, LPCSTR path) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!path || !*path) return Fail(db, QVLNK_ERR_ARGUMENT, "No project file name was given.");
    std::string dosPath = dosns::FullPath(path);
    std::string host;
    // A path that does not resolve gives the same code, 128, as a file that is not a project; the
    // DOS error number appears in the message text alone.
    if (WORD dosError = dosns::ToHost(path, dosns::Resolve::Existing, host); dosError != 0)
        return Fail(db, QVLNK_ERR_NOPROJECT,
                    "The project file \"" + dosPath + "\" could not be found (DOS error " +
                        std::to_string(dosError) + ").");
    Content loaded;
    std::string message;
    if (SHORT code = LoadProjectFile(host, dosPath, loaded, message); code != QVLNK_OK)
        return Fail(db, code, message);
    // Reached only after a complete load, so a failed open leaves the previous data and project
    // path in place.
    db->w = FromContent(std::move(loaded));
    db->projectPath = dosPath;
    return TRUE;
}

// Mirror of QVLNKOPEN: the path is resolved for creation, so the file need not exist yet, and the
// working copy is converted to a Content for writing. The working copy itself is not changed.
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
    if (SHORT code = SaveProjectFile(host, dosPath, ToContent(db->w), message); code != QVLNK_OK)
        return Fail(db, code, message);
    // Set after the write has succeeded, so a failed save under a new name keeps the old project
    // path.
    db->projectPath = dosPath;
    return TRUE;
}

// Unlike QVLNKDEREGISTER, leaves the handle valid: the caller may go on with QVLNKOPEN or fill the
// empty database.
BOOL QVLNKCLOSE(QVLNKHANDLE h) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    db->w = Working();
    db->projectPath.clear();
    return TRUE;
}

// Looks the handle up itself and does not call Begin, which would clear the very error being asked
// for. Reading the error therefore leaves it in place and can be repeated.
SHORT QVLNKLASTERRORCODE(QVLNKHANDLE h) {
    Registry& r = Reg();
    auto it = r.databases.find(h);
    return it == r.databases.end() ? r.badHandleCode : it->second->errorCode;
}

// Also bypasses Begin, for the same reason as QVLNKLASTERRORCODE. Succeeds for an unknown handle
// too, giving the registry's text.
BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, std::string& text) {
    Registry& r = Reg();
    auto it = r.databases.find(h);
    text = it == r.databases.end() ? r.badHandleText : it->second->errorText;
    return TRUE;
}

// A bad buffer answers FALSE without recording an error, so the one the caller is trying to read
// is not overwritten. The size counts the NUL; a longer text is cut.
BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return FALSE;
    std::string text;
    QVLNKLASTERRORMSG(h, text);
    lstrcpyn(buffer, text.c_str(), size);
    return TRUE;
}

// Entries.

LONG QVLNKNUMENTRIES(QVLNKHANDLE h, LPCSTR section, LPCSTR key) {
    // Separates failure from emptiness: -1 for a bad handle or a null text, 0 for a key that has
    // no values.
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
    // With no list the count is 0 and the check fails, so the dereference below is reached with a
    // valid list and index.
    if (!CheckIndex(db, index, list ? list->values.size() : 0, "entry")) return FALSE;
    value = list->values[static_cast<size_t>(index)];
    return TRUE;
}

// The pattern of the C-style getters here: the std::string overload does the work, and its failure
// returns at once so that its error stands. Begin then runs a second time, only after success, to
// get the Database on which CopyOut can record a bad buffer.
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
    // Creates the list when the key is new. The text checks have to come first, as a failure after
    // this line would leave an empty list behind and break the rule that a stored list has values.
    EntryList& list = db->w.entries[{Fold(section), Fold(key)}];
    // An empty list is one just created, so the spelling comes from the first add: "Fonts"/"Main"
    // followed by "FONTS"/"main" gives one list of two values, shown as "Fonts"/"Main".
    if (list.values.empty()) {
        list.section = section;
        list.key = key;
    }
    list.values.emplace_back(value);
    return TRUE;
}

// Removes one value per call: from "a", "B", "b" the value "b" takes out "B" and leaves "a", "b".
// Later values move down one index.
BOOL QVLNKREMOVEENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LPCSTR value) {
    Database* db = Begin(h);
    if (!db) return FALSE;
    if (!CheckText(db, section, "section") || !CheckText(db, key, "key") ||
        !CheckText(db, value, "value"))
        return FALSE;
    auto it = db->w.entries.find({Fold(section), Fold(key)});
    if (it != db->w.entries.end()) {
        auto& values = it->second.values;
        auto v = std::find_if(values.begin(), values.end(),
                              [&](const std::string& x) { return AnsiEqualNoCase(x, value); });
        if (v != values.end()) {
            values.erase(v);
            // Drops the list with its last value, so that absent and empty stay the same thing.
            // The references into it are dead after this, hence the immediate return.
            if (values.empty()) db->w.entries.erase(it);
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
    // Erasing by key does nothing when the key is absent, so clearing twice succeeds both times.
    db->w.entries.erase({Fold(section), Fold(key)});
    return TRUE;
}

// Nodes.

LONG QVLNKNUMNODES(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(db->w.nodes.size()) : -1;
}

// An index is a position in the sorted ids, not a lasting number: adding or removing a node shifts
// those that sort after it.
BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, std::string& id) {
    Database* db = Begin(h);
    if (!db || !CheckIndex(db, index, db->w.nodes.size(), "node")) return FALSE;
    id = db->w.nodes.at(static_cast<size_t>(index)).id;
    return TRUE;
}

BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string id;
    return QVLNKGETNODEID(h, index, id) && CopyOut(Begin(h), id, buffer, size);
}

// Inverse of QVLNKGETNODEID. Unlike the counts, where absence is 0, an unknown id is recorded as a
// failure here, since 0 is a valid position.
LONG QVLNKNODEPOS(QVLNKHANDLE h, LPCSTR id) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return -1;
    LONG pos = static_cast<LONG>(db->w.nodes.pos(Fold(id)));
    if (pos < 0) Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    return pos;
}

BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, std::string& name, WORD* flags) {
    // Cleared before the handle is checked, so the caller reads 0 after any failure, a bad handle
    // included.
    if (flags) *flags = 0;
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return FALSE;
    const Node* node = db->w.nodes.find(Fold(id));
    if (!node) return Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    name = node->name;
    if (flags) *flags = node->flags;
    return TRUE;
}

BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, LPSTR name, int size, WORD* flags) {
    std::string text;
    if (!QVLNKGETNODEINFO(h, id, text, flags)) return FALSE;
    // A null name asks for the flags alone and succeeds whatever size is; with a name given, a
    // size of 0 or less fails although the flags have already been written.
    return name ? CopyOut(Begin(h), text, name, size) : TRUE;
}

BOOL QVLNKADDNODE(QVLNKHANDLE h, LPCSTR id, LPCSTR name, WORD flags) {
    Database* db = Begin(h);
    if (!db || !CheckName(db, id, "node id")) return FALSE;
    // A null or empty node name is allowed, which CheckName would refuse. It is therefore called
    // only for a name known to be too long, to record that error.
    if (name && std::strlen(name) > static_cast<size_t>(QVLNK_MAX_NAME)) {
        CheckName(db, name, "node name");
        return FALSE;
    }
    // Gives the new node or the one already stored under the folded id. In the second case the
    // spelling passed here is dropped, and just the name and flags are replaced below.
    Node* node = db->w.nodes.insert(Node{Fold(id), id, {}, 0}).first;
    node->name = name ? name : "";
    node->flags = flags;
    return TRUE;
}

// Takes out the node record alone. Hotword and reference links that name the id are not touched
// here, so they can still be listed by that id.
BOOL QVLNKREMOVENODE(QVLNKHANDLE h, LPCSTR id) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, id, "node id")) return FALSE;
    if (!db->w.nodes.erase(Fold(id)))
        return Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no node \"") + id + "\".");
    return TRUE;
}

// Hotword links.

LONG QVLNKNUMHOTWORDS(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(db->w.hotwords.size()) : -1;
}

// Gives the spelling under which the hotword was first stored, while the index follows the folded
// order.
BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, std::string& hotword) {
    Database* db = Begin(h);
    if (!db || !CheckIndex(db, index, db->w.hotwords.size(), "hotword")) return FALSE;
    hotword = db->w.hotwords.at(static_cast<size_t>(index)).id;
    return TRUE;
}

BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string id;
    return QVLNKGETHOTWORDID(h, index, id) && CopyOut(Begin(h), id, buffer, size);
}

LONG QVLNKHOTWORDPOS(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return -1;
    LONG pos = static_cast<LONG>(db->w.hotwords.pos(Fold(hotword)));
    if (pos < 0)
        Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no hotword \"") + hotword + "\".");
    return pos;
}

// Either registers a hotword or replaces its link. The derived links-to-node lists must follow the
// change, so the old link is withdrawn before the fields change and the new one entered after.
// Reference links stored for the hotword are left alone.
BOOL QVLNKADDHOTWORDLINK(QVLNKHANDLE h, BYTE type, LPCSTR hotword, LPCSTR target, WORD flags) {
    Database* db = Begin(h);
    if (!db || !CheckName(db, hotword, "hotword")) return FALSE;
    if (target && std::strlen(target) > static_cast<size_t>(QVLNK_MAX_NAME)) {
        CheckName(db, target, "link target");
        return FALSE;
    }
    // Type 0 with a target is not a plain registration: it replaces an existing link. Type 0 with
    // a null or empty target leaves, say, an existing jump with its target and flags untouched.
    bool registerOnly = type == QVLNK_LINK_NONE && (!target || !*target);
    auto [hw, added] = db->w.hotwords.insert(Hotword{Fold(hotword), hotword, 0, {}, 0});
    if (!added) {
        if (registerOnly) return TRUE;
        // Must run while *hw still holds the old type and target, which tell where the hotword is
        // listed; after the assignments below the old list entry could not be found from it.
        UnlinkHotword(db->w, *hw);
    }
    hw->type = type;
    hw->target = target ? target : "";
    hw->flags = flags;
    // Runs last, when type, target and flags are complete, so that the derived lists reflect the
    // new link.
    LinkHotword(db->w, *hw);
    return TRUE;
}

LONG QVLNKGETHOTWORDLINKTYPE(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return -1;
    const Hotword* hw = db->w.hotwords.find(Fold(hotword));
    if (!hw) {
        Fail(db, QVLNK_ERR_NOTFOUND, std::string("There is no hotword \"") + hotword + "\".");
        return -1;
    }
    // The BYTE widens to 0 to 255, so no stored type can be mistaken for the failure answer -1.
    return hw->type;
}

BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, std::string& target, WORD* flags) {
    if (flags) *flags = 0;
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return FALSE;
    const Hotword* hw = db->w.hotwords.find(Fold(hotword));
    if (!hw)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("There is no hotword \"") + hotword + "\".");
    target = hw->target;
    if (flags) *flags = hw->flags;
    return TRUE;
}

// Unlike the node version, a null target buffer is an error here; flags has been filled by then.
BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, LPSTR target, int size, WORD* flags) {
    std::string text;
    if (!QVLNKGETHOTWORDLINKINFO(h, hotword, text, flags)) return FALSE;
    return CopyOut(Begin(h), text, target, size);
}

BOOL QVLNKREMOVEHOTWORDLINK(QVLNKHANDLE h, LPCSTR hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, hotword, "hotword")) return FALSE;
    std::string fold = Fold(hotword);
    const Hotword* hw = db->w.hotwords.find(fold);
    if (!hw)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("There is no hotword \"") + hotword + "\".");
    // Needs the hotword record, so it comes before the erase that destroys it and leaves hw
    // dangling. EraseSource works from the folded text, which is why that was kept in a local
    // string.
    UnlinkHotword(db->w, *hw);
    db->w.hotwords.erase(fold);
    EraseSource(db->w, {QVLNK_KIND_HOTWORD, fold});
    return TRUE;
}

// Reads the derived list, with no scan over the hotwords. The node need not exist: an id no link
// leads to gives 0, known or not.
LONG QVLNKNUMHOTWORDLINKSTONODE(QVLNKHANDLE h, LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, node, "node id")) return -1;
    const FoldSeq<Named>* list = LinksTo(db, node);
    return list ? static_cast<LONG>(list->size()) : 0;
}

BOOL QVLNKGETHOTWORDLINKTONODE(QVLNKHANDLE h, LPCSTR node, LONG index, std::string& hotword) {
    Database* db = Begin(h);
    if (!db || !CheckText(db, node, "node id")) return FALSE;
    const FoldSeq<Named>* list = LinksTo(db, node);
    // The index counts within this node's list, not within all hotwords as in QVLNKGETHOTWORDID.
    if (!CheckIndex(db, index, list ? list->size() : 0, "hotword link to that node")) return FALSE;
    hotword = list->at(static_cast<size_t>(index)).name;
    return TRUE;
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

// The index follows the order in which the source first used its categories, unlike
// QVLNKGETCATEGORYNAME, which is sorted over all sources.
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

// An unknown source and an unknown category both answer 0.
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
    // Stays null when either the source or the category is missing, so both cases reach CheckIndex
    // with a count of 0 and give the same range error.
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

// Stores one link and keeps the derived lists in step, calling UseCategory for a category new to
// the source and LinkReference for a node new to the category. Repeating a link, in whatever case,
// succeeds and changes nothing. For a node source neither end is looked up in the node list, so a
// link may name nodes not yet added.
BOOL QVLNKADDREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LPCSTR node) {
    Database* db = Begin(h);
    // All checks come before the first change, so a refused call neither registers the hotword nor
    // leaves an empty source behind.
    if (!db || !CheckKind(db, kind) || !CheckName(db, source, "source") ||
        !CheckName(db, category, "category") || !CheckName(db, node, "node id"))
        return FALSE;
    std::string sourceFold = Fold(source);
    if (kind == QVLNK_KIND_HOTWORD) {
        // A new hotword, or one without a link, becomes a reference hotword: no node link either
        // way, so the links-to-node lists stay as they are.
        auto [hw, added] =
            db->w.hotwords.insert(Hotword{sourceFold, source, QVLNK_LINK_REFERENCE, {}, 0});
        if (!added && hw->type == QVLNK_LINK_NONE) hw->type = QVLNK_LINK_REFERENCE;
    }
    SourceKey key{kind, sourceFold};
    ReferenceSource& rs = db->w.references[key];
    // No categories means the source was just created, because removal erases a source with its
    // last category. Its spelling is taken now and kept for later links.
    if (rs.categories.empty()) {
        rs.kind = kind;
        rs.source = source;
    }
    auto cat = FindCategory(rs, Fold(category));
    if (cat == rs.categories.end()) {
        rs.categories.push_back(Category{category, {}});
        // push_back may move the vector's storage, which invalidates cat, so it is taken anew from
        // the end.
        cat = rs.categories.end() - 1;
        UseCategory(db->w, key, category);
    }
    if (!HasNode(*cat, Fold(node))) {
        cat->nodes.emplace_back(node);
        // Passes the source's stored spelling, not the one of this call, so the list of sources
        // shows the same name whichever case was used.
        LinkReference(db->w, key, rs.source, node);
    }
    return TRUE;
}

// A null category or node matches anything. With See: N1, N2 and Also: N1, removing node "N1"
// under a null category leaves See: N2, drops Also and keeps the source. The derived lists are
// updated for what is actually removed.
BOOL QVLNKREMOVEREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category,
                              LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, source, "source")) return FALSE;
    SourceKey key{kind, Fold(source)};
    auto it = db->w.references.find(key);
    bool removeAll = !category && !node;
    if (it == db->w.references.end()) {
        // Clearing a source that has nothing already meets the request, so it succeeds; naming a
        // category or node that cannot match is a failure.
        if (removeAll) return TRUE;
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("\"") + source + "\" has no reference links.");
    }
    if (removeAll) {
        EraseSource(db->w, key);
        return TRUE;
    }
    std::string categoryFold = category ? Fold(category) : std::string();
    std::string nodeFold = node ? Fold(node) : std::string();
    bool removed = false;
    auto& cats = it->second.categories;
    // The iterator advances only when the category stays; after an erase it takes the position
    // erase returns, so no category is skipped.
    for (auto c = cats.begin(); c != cats.end();) {
        if (category && Fold(c->name) != categoryFold) {
            ++c;
            continue;
        }
        size_t before = c->nodes.size();
        // The predicate also does the unlinking. erase_if tests an element once, so a removed link
        // is withdrawn once, matching the one LinkReference made when it was added to this
        // category.
        std::erase_if(c->nodes, [&](const std::string& n) {
            if (node && Fold(n) != nodeFold) return false;
            UnlinkReference(db->w, key, n);
            return true;
        });
        removed = removed || c->nodes.size() != before;
        if (c->nodes.empty()) {
            // Comes before the erase because the category's name is still needed.
            UnuseCategory(db->w, key, c->name);
            c = cats.erase(c);
        } else {
            ++c;
        }
    }
    // Keeps the rule that a stored source has at least one category, on which
    // QVLNKADDREFERENCELINK relies to recognise a new one. cats refers into the erased record and
    // must not be used afterwards.
    if (cats.empty()) db->w.references.erase(it);
    if (!removed)
        return Fail(db, QVLNK_ERR_NOTFOUND,
                    std::string("No reference link of \"") + source + "\" matches.");
    return TRUE;
}

// Counts sources, not links: the lists are kept per kind and node, and the answer is 0 for a node
// nothing refers to.
LONG QVLNKNUMREFERENCELINKSTONODE(QVLNKHANDLE h, int kind, LPCSTR node) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, node, "node id")) return -1;
    const FoldSeq<SourceUse>* list = ReferencesTo(db, kind, node);
    return list ? static_cast<LONG>(list->size()) : 0;
}

BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index,
                                 std::string& source) {
    Database* db = Begin(h);
    if (!db || !CheckKind(db, kind) || !CheckText(db, node, "node id")) return FALSE;
    const FoldSeq<SourceUse>* list = ReferencesTo(db, kind, node);
    if (!CheckIndex(db, index, list ? list->size() : 0, "reference link to that node"))
        return FALSE;
    // Gives the source's name alone; the categories it uses for this node have to be asked for
    // through the source.
    source = list->at(static_cast<size_t>(index)).name;
    return TRUE;
}

BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index, LPSTR buffer,
                                 int size) {
    std::string text;
    return QVLNKGETREFERENCELINKTONODE(h, kind, node, index, text) &&
           CopyOut(Begin(h), text, buffer, size);
}

// Reads the derived category list that UseCategory and UnuseCategory keep up to date, so no source
// has to be walked.
LONG QVLNKNUMCATEGORIES(QVLNKHANDLE h) {
    Database* db = Begin(h);
    return db ? static_cast<LONG>(db->w.categories.size()) : -1;
}

BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, std::string& category) {
    Database* db = Begin(h);
    if (!db || !CheckIndex(db, index, db->w.categories.size(), "category")) return FALSE;
    // Sources may write one category in different cases, so its record holds several spellings and
    // the first in their order stands for all. This needs at least one spelling in a listed
    // category.
    category = db->w.categories.at(static_cast<size_t>(index)).spellings.begin()->second;
    return TRUE;
}

BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, LPSTR buffer, int size) {
    std::string text;
    return QVLNKGETCATEGORYNAME(h, index, text) && CopyOut(Begin(h), text, buffer, size);
}
