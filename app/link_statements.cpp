// Link statements, the textual form of hotword links and reference links, read into the link
// database (the grammar is in PROJECT_TEXT.md). Each statement is parsed to its full stop before
// anything is stored, so that a statement with an error changes nothing, not even the reference
// links that replace mode removes before storing the new ones.
#include <vector>

#include "app/project_text_import.h"
#include "platform/afx/afx_exception.h"
#include "platform/core/codepage.h"

namespace {

// ReadLinkStatements reads one token at a time until the word link turns up, then has
// StatementParser fill a Statement from the tokens that follow and turns it into link database
// calls. A hotword link becomes one add call; a reference statement becomes at least one per
// category and node. Parser and loop share the read position of the ImportSession, where PushBack
// hands the last token out again. Each Token carries the session's result beside the keyword code,
// which is how a quoted word is told from a keyword.
enum Keyword {
    kLink = 0,
    kJump,
    kFlip,
    kNode,
    kTo,
    kCategory,
    kIn,
    kStop,
    kComma,
    kContaining,
    kPopup,
    kReferences,
    kMacro,
    kIsolated,
    kFloating,
    kWeb,
};

// The index of a word here is its Keyword value: "." is entry 7 and kStop is 7. A new word and its
// enumerator must go in at the same position.
constexpr const char* kKeywords[] = {
    "link", "jump",       "flip",  "node",       "to",    "category", "in",       ".",
    ",",    "containing", "popup", "references", "macro", "isolated", "floating", "web"};

// QVLNK_LINK_NONE also serves as a test: Statement takes a first word with any other type as a
// hotword link. The -1 of an unknown word ends in the default case.
BYTE LinkType(int keyword) {
    switch (keyword) {
        case kJump:
            return QVLNK_LINK_JUMP;
        case kFlip:
            return QVLNK_LINK_FLIP;
        case kPopup:
            return QVLNK_LINK_POPUP;
        case kMacro:
            return QVLNK_LINK_MACRO;
        case kFloating:
            return QVLNK_LINK_FLOATING;
        case kWeb:
            return QVLNK_LINK_WEB;
        default:
            return QVLNK_LINK_NONE;
    }
}

// One category clause. CategoryList reads a name before it looks for a comma or stop, so a stored
// clause has at least one node.
struct Category {
    std::string name;
    std::vector<std::string> nodes;
};

// A failed parse can leave this half filled, so it is used only after Statement has answered TRUE.
// type, isolated and target belong to the kJump form, categories to the other two; backCategory
// stays empty unless a node statement has an in category part.
struct Statement {
    int form = -1;  // kJump (any hotword link), kReferences or kNode
    BYTE type = 0;
    BOOL isolated = FALSE;
    std::string source, target, backCategory;
    std::vector<Category> categories;
};

// One token read as a keyword: its code, or -1 for a quoted string or a word that is none.
struct Token {
    int code = -2;  // below -1: a token error or the end
    int result = 0;
    char text[kImportNameSize] = {};
};

// Keeps no read position of its own. A method that answers FALSE has already consumed the token
// that did not fit.
class StatementParser {
public:
    explicit StatementParser(ImportSession& s) : m_s(s) {}

    // Only a bare word is looked up, so a quoted "category" gets -1 and can be a name.
    void Read(Token& t) {
        t.result = m_s.Next(t.text, sizeof t.text);
        t.code = t.result == kTokenWord     ? LinkKeywordCode(t.text)
                 : t.result == kTokenString ? -1
                                            : -2;
    }
    // A name: a quoted string or a bare word that is no punctuation; never empty.
    BOOL Name(std::string& out) {
        Token t;
        Read(t);
        return NameOf(t, out);
    }
    // Takes a token already read, for callers that first had to check it for an optional word.
    // Keywords other than the stop and comma pass as names: in link jump jump to x . the second
    // jump is the source.
    static BOOL NameOf(const Token& t, std::string& out) {
        if (t.result == kTokenWord && (t.code == kStop || t.code == kComma)) return FALSE;
        if (t.result != kTokenWord && t.result != kTokenString) return FALSE;
        out = t.text;
        return !out.empty();
    }
    BOOL Require(int keyword) {
        Token t;
        Read(t);
        return t.result == kTokenWord && t.code == keyword;
    }

    // After the word link.
    BOOL Statement(::Statement& st) {
        Token t;
        Read(t);
        if (t.result != kTokenWord) return FALSE;
        if (LinkType(t.code) != QVLNK_LINK_NONE) {
            st.form = kJump;
            st.type = LinkType(t.code);
            if (!Name(st.source) || !Require(kTo)) return FALSE;
            Token n;
            Read(n);
            // Each optional word found is replaced in n by the next token, so n ends as the
            // target. link flip "A" to isolated node "B" . gives source A, isolated TRUE and
            // target B. A bare node here is skipped as the option word, so a target with that id
            // needs quotes or a node before it.
            if (n.result == kTokenWord && n.code == kIsolated) {
                st.isolated = TRUE;
                Read(n);
            }
            if (n.result == kTokenWord && n.code == kNode) Read(n);
            return NameOf(n, st.target) && Require(kStop);
        }
        if (t.code == kReferences) {
            st.form = kReferences;
            return Name(st.source) && Require(kTo) && CategoryList(st);
        }
        if (t.code == kNode) {
            st.form = kNode;
            if (!Name(st.source)) return FALSE;
            Token n;
            Read(n);
            if (n.result == kTokenWord && n.code == kIn) {
                if (!Require(kCategory) || !Name(st.backCategory)) return FALSE;
            } else {
                // Without an in part this token should be the to that the next line requires.
                m_s.PushBack();
            }
            return Require(kTo) && CategoryList(st);
        }
        return FALSE;
    }

    // Only a full stop leads to TRUE. category "X" containing a, b, category "Y" containing c .
    // gives X with a and b, then Y with c.
    BOOL CategoryList(::Statement& st) {
        for (;;) {
            Category c;
            if (!Require(kCategory) || !Name(c.name) || !Require(kContaining)) return FALSE;
            for (;;) {
                Token n;
                Read(n);
                // Reached only right after containing: behind a comma, the look-ahead below has
                // already led the word category to the next clause.
                if (n.result == kTokenWord && n.code == kCategory) return FALSE;
                if (n.result == kTokenWord && n.code == kNode) Read(n);
                std::string node;
                if (!NameOf(n, node)) return FALSE;
                c.nodes.push_back(node);
                Token after;
                Read(after);
                if (after.result != kTokenWord) return FALSE;
                if (after.code == kStop) {
                    st.categories.push_back(std::move(c));
                    return TRUE;
                }
                if (after.code != kComma) return FALSE;
                // A comma separates nodes as well as clauses, so the token after it decides. It
                // goes back in both cases, because either loop reads it again.
                Token next;
                Read(next);
                m_s.PushBack();
                if (next.result == kTokenWord && next.code == kCategory) break;
            }
            st.categories.push_back(std::move(c));
        }
    }

private:
    ImportSession& m_s;
};

}  // namespace

// Ignores case and knows nothing of quotes, so the caller must make sure that word was a bare
// word, as Read does.
int LinkKeywordCode(LPCSTR word) {
    for (int i = 0; i < static_cast<int>(std::size(kKeywords)); ++i)
        if (AnsiEqualNoCase(word, kKeywords[i])) return i;
    return -1;
}

// With section set, LINK_END must close the statements and the end of the text is an error.
// Without it the end of the text is the normal finish, and LINK_END fails like any other word that
// is not link.
BOOL ImportSession::ReadLinkStatements(BOOL section, BOOL addMode) {
    StatementParser parser(*this);
    for (;;) {
        Token t;
        parser.Read(t);
        if (t.result == kTokenEnd) {
            if (section) Log("Expecting LINK_END on line " + LineText());
            return !section;
        }
        if (section && t.result == kTokenWord && AnsiEqualNoCase(t.text, "LINK_END")) return TRUE;
        Statement st;
        if (t.result != kTokenWord || t.code != kLink || !parser.Statement(st)) {
            Log("Error in link rules on line " + LineText());
            return FALSE;
        }
        const QVLNKHANDLE h = Handle();
        if (st.form == kJump) {
            if (!ImportProgress()) return FALSE;
            // A popup gets flag 1 with or without the word isolated; the other types get it only
            // with that word.
            const WORD flags = st.isolated || st.type == QVLNK_LINK_POPUP ? 1 : 0;
            if (!QVLNKADDHOTWORDLINK(h, st.type, st.source.c_str(), st.target.c_str(), flags))
                throw CMemoryException();
            MarkApplied();
            continue;
        }
        const int kind = st.form == kReferences ? QVLNK_KIND_HOTWORD : QVLNK_KIND_NODE;
        // Runs once per statement rather than per category, or a later category would remove the
        // links just added for an earlier one.
        if (!addMode) {
            if (!QVLNKREMOVEREFERENCELINK(h, kind, st.source.c_str(), nullptr, nullptr))
                return FALSE;
            // The removal is a change in itself, and ImportProgress can still stop the import
            // before the first add.
            MarkApplied();
        }
        for (const Category& c : st.categories) {
            for (const std::string& node : c.nodes) {
                if (!ImportProgress()) return FALSE;
                if (!QVLNKADDREFERENCELINK(h, kind, st.source.c_str(), c.name.c_str(),
                                           node.c_str()))
                    throw CMemoryException();
                // The link back: link node "A" in category "Back" to category "See" containing "B"
                // . puts B under See of A, and A under Back of B.
                if (!st.backCategory.empty() &&
                    !QVLNKADDREFERENCELINK(h, QVLNK_KIND_NODE, node.c_str(),
                                           st.backCategory.c_str(), st.source.c_str()))
                    throw CMemoryException();
                MarkApplied();
            }
        }
    }
}
