// QVLNK, the link database of one project: ordered text lists by section and key (entries),
// nodes, hotword links and reference links, kept in memory while the project is open and stored
// in the project file (an SQLite database of our own schema, see SCHEMA.md) only on QVLNKSAVE.
// Handles, counts and indexes (from 0) are 32-bit; a count or position of -1 is a failure, every
// other call answers non-zero on success. Texts are NUL-terminated Windows-1252 bytes; sections,
// keys, values, ids and categories compare without case (Windows-1252 folding), and ids keep the
// spelling first stored. Ids, names, targets and categories hold at most 255 bytes; longer ones
// are refused. The C-style getters take the caller's buffer capacity and always NUL-terminate,
// truncating; the std::string overloads give the whole text. After every failure
// QVLNKLASTERRORCODE and QVLNKLASTERRORMSG give a code and a text; 128 means the file is not a
// project file or cannot be read as one.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

using QVLNKHANDLE = DWORD;

// Error codes of QVLNKLASTERRORCODE.
constexpr SHORT QVLNK_OK = 0;
constexpr SHORT QVLNK_ERR_HANDLE = 1;       // the handle names no registered database
constexpr SHORT QVLNK_ERR_ARGUMENT = 2;     // a null or empty text, a null buffer, a bad kind
constexpr SHORT QVLNK_ERR_NOTFOUND = 3;     // no such entry, node, hotword or reference link
constexpr SHORT QVLNK_ERR_RANGE = 4;        // an index past the end of its list
constexpr SHORT QVLNK_ERR_TOOLONG = 5;      // an id, name, target or category over 255 bytes
constexpr SHORT QVLNK_ERR_MEMORY = 6;       // memory exhausted
constexpr SHORT QVLNK_ERR_NOPROJECT = 128;  // not a project file (or missing, or unreadable)
constexpr SHORT QVLNK_ERR_WRITE = 129;  // the project file could not be written; it is unchanged

constexpr int QVLNK_MAX_NAME = 255;  // longest id, name, target or category stored

// Node flags.
constexpr WORD QVLNK_NODE_ISOLATED = 0x0001;
constexpr WORD QVLNK_NODE_RULE_ISOLATION = 0x0002;
constexpr WORD QVLNK_NODE_NEW = 0x0004;
constexpr WORD QVLNK_NODE_VIDEO = 0x0010;
constexpr WORD QVLNK_NODE_SOUND = 0x0020;
constexpr WORD QVLNK_NODE_MIDI = 0x0040;
constexpr WORD QVLNK_NODE_INDEX = 0x0100;
constexpr WORD QVLNK_NODE_PICTURE = 0x0200;

// Hotword link types; 0 is a hotword registered without a link.
constexpr BYTE QVLNK_LINK_NONE = 0;
constexpr BYTE QVLNK_LINK_JUMP = 1;
constexpr BYTE QVLNK_LINK_FLIP = 2;
constexpr BYTE QVLNK_LINK_POPUP = 3;
constexpr BYTE QVLNK_LINK_MACRO = 4;
constexpr BYTE QVLNK_LINK_REFERENCE = 5;
constexpr BYTE QVLNK_LINK_FLOATING = 6;
constexpr BYTE QVLNK_LINK_WEB = 7;

// Sources of reference links.
constexpr int QVLNK_KIND_HOTWORD = 0;
constexpr int QVLNK_KIND_NODE = 1;

// A new, empty database (0 when memory is exhausted); its end.
QVLNKHANDLE QVLNKREGISTER();
BOOL QVLNKDEREGISTER(QVLNKHANDLE h);

// NEW empties the working copy and forgets the project file. OPEN loads path (a DOS path) into
// memory, replacing the working copy only when the whole file was read. SAVE writes the working
// copy to path through a temporary file in the same directory and an atomic rename; path then
// is the project file. A failed save leaves the file at path as it was. CLOSE discards the
// working copy (unsaved changes included) and leaves an empty database.
BOOL QVLNKNEW(QVLNKHANDLE h);
BOOL QVLNKOPEN(QVLNKHANDLE h, LPCSTR path);
BOOL QVLNKSAVE(QVLNKHANDLE h, LPCSTR path);
BOOL QVLNKCLOSE(QVLNKHANDLE h);

// The code and text of the last failure of a call on h (0 and "No error." after a success); for
// a handle that names no database, those of the last call made with such a handle.
SHORT QVLNKLASTERRORCODE(QVLNKHANDLE h);
BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, LPSTR buffer, int size);
BOOL QVLNKLASTERRORMSG(QVLNKHANDLE h, std::string& text);

// Entries: values in the order added; duplicates allowed. A key whose last value goes is gone.
LONG QVLNKNUMENTRIES(QVLNKHANDLE h, LPCSTR section, LPCSTR key);
BOOL QVLNKGETENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LONG index, LPSTR buffer, int size);
BOOL QVLNKGETENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LONG index, std::string& value);
BOOL QVLNKADDENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LPCSTR value);
// Removes the first value equal to value (without case).
BOOL QVLNKREMOVEENTRY(QVLNKHANDLE h, LPCSTR section, LPCSTR key, LPCSTR value);
// Removes every value of the key; a key without values is no failure.
BOOL QVLNKCLEARENTRIES(QVLNKHANDLE h, LPCSTR section, LPCSTR key);

// Nodes, listed in the order of their case-folded ids.
LONG QVLNKNUMNODES(QVLNKHANDLE h);
BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size);
BOOL QVLNKGETNODEID(QVLNKHANDLE h, LONG index, std::string& id);
LONG QVLNKNODEPOS(QVLNKHANDLE h, LPCSTR id);
// name may be null (not wanted) and so may flags; an unknown id fails and sets *flags to 0.
BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, LPSTR name, int size, WORD* flags);
BOOL QVLNKGETNODEINFO(QVLNKHANDLE h, LPCSTR id, std::string& name, WORD* flags);
// Adds the node or replaces its name (null: empty) and flags; the first spelling of id stays.
BOOL QVLNKADDNODE(QVLNKHANDLE h, LPCSTR id, LPCSTR name, WORD flags);
BOOL QVLNKREMOVENODE(QVLNKHANDLE h, LPCSTR id);

// Hotword links, listed in the order of their case-folded hotwords; one link per hotword.
LONG QVLNKNUMHOTWORDS(QVLNKHANDLE h);
BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, LPSTR buffer, int size);
BOOL QVLNKGETHOTWORDID(QVLNKHANDLE h, LONG index, std::string& hotword);
LONG QVLNKHOTWORDPOS(QVLNKHANDLE h, LPCSTR hotword);
// Sets the hotword's link. Type 0 with no target (null or empty) registers the hotword and keeps
// the link it already has.
BOOL QVLNKADDHOTWORDLINK(QVLNKHANDLE h, BYTE type, LPCSTR hotword, LPCSTR target, WORD flags);
// The link type (0 for a hotword registered without a link), -1 when the hotword is unknown.
LONG QVLNKGETHOTWORDLINKTYPE(QVLNKHANDLE h, LPCSTR hotword);
BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, LPSTR target, int size, WORD* flags);
BOOL QVLNKGETHOTWORDLINKINFO(QVLNKHANDLE h, LPCSTR hotword, std::string& target, WORD* flags);
// Removes the hotword with its link, reference links included.
BOOL QVLNKREMOVEHOTWORDLINK(QVLNKHANDLE h, LPCSTR hotword);
// Hotwords whose jump, flip, popup or floating link leads to node.
LONG QVLNKNUMHOTWORDLINKSTONODE(QVLNKHANDLE h, LPCSTR node);
BOOL QVLNKGETHOTWORDLINKTONODE(QVLNKHANDLE h, LPCSTR node, LONG index, LPSTR buffer, int size);
BOOL QVLNKGETHOTWORDLINKTONODE(QVLNKHANDLE h, LPCSTR node, LONG index, std::string& hotword);

// Reference links from a hotword (kind 0) or a node (kind 1): categories in the order first
// used by the source, nodes in the order added to the category; an equal link is stored once.
LONG QVLNKNUMREFERENCECATEGORIES(QVLNKHANDLE h, int kind, LPCSTR source);
BOOL QVLNKGETREFERENCECATEGORY(QVLNKHANDLE h, int kind, LPCSTR source, LONG index, LPSTR buffer,
                               int size);
BOOL QVLNKGETREFERENCECATEGORY(QVLNKHANDLE h, int kind, LPCSTR source, LONG index,
                               std::string& category);
LONG QVLNKNUMREFERENCENODES(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category);
BOOL QVLNKGETREFERENCENODE(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LONG index,
                           LPSTR buffer, int size);
BOOL QVLNKGETREFERENCENODE(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LONG index,
                           std::string& node);
// A hotword (kind 0) without a link becomes a reference hotword (type 5).
BOOL QVLNKADDREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LPCSTR node);
// category and node may each be null (any). With both null every reference link of the source
// goes, which is no failure when it has none; otherwise at least one link must match.
BOOL QVLNKREMOVEREFERENCELINK(QVLNKHANDLE h, int kind, LPCSTR source, LPCSTR category, LPCSTR node);
// Sources of the kind with a reference link to node, in the order of their case-folded names.
LONG QVLNKNUMREFERENCELINKSTONODE(QVLNKHANDLE h, int kind, LPCSTR node);
BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index, LPSTR buffer,
                                 int size);
BOOL QVLNKGETREFERENCELINKTONODE(QVLNKHANDLE h, int kind, LPCSTR node, LONG index,
                                 std::string& source);
// Every category in use by any source, each once, in the order of their case-folded names.
LONG QVLNKNUMCATEGORIES(QVLNKHANDLE h);
BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, LPSTR buffer, int size);
BOOL QVLNKGETCATEGORYNAME(QVLNKHANDLE h, LONG index, std::string& category);
