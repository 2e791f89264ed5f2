// The RTF reader: opening a source document (its header tables, read by engine/rtf_tables.h, and
// the start of the body) and reading it paragraph by paragraph into the work arrays, which
// BuildParagraph turns into Paragraph records. Control words are matched as whole words, without
// regard to case.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/pictures.h"
#include "engine/rtf_scan.h"
#include "engine/rtf_tables.h"
#include "engine/source_document.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dos_samefile.h"
#include "platform/kernel/profile.h"

namespace {

// A failed read is final: every later read answers the same failure, never the end of the
// document.
void Fail(SourceDocument* document, LPCSTR text) {
    // ReadParagraph tests this before reading anything and passes the same text back here on later
    // calls.
    document->readFailure = text;
    SetRuleError(document->context, kRuleErrorCode, text);
}

// The failure behind the end of the input: a read error, a damaged input or the end of the file.
LPCSTR EndFailure(BufferedStream* input) {
    // The read error is tested first, so it is reported as such even when the stream also counts
    // as damaged.
    if (input->readFailed) return kErrorReadingSource;
    return StreamDamaged(input) ? kErrorParsingSource : kErrorUnexpectedEnd;
}

std::string FileNamePart(LPCSTR path) {
    std::string_view p(path);
    // The colon counts as a separator too, so "C:a.rtf" gives "a.rtf" just as "C:\docs\a.rtf"
    // does. A path without separators is returned whole.
    size_t cut = p.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

FILE* OpenLog(LPCSTR path) {
    // Logs are optional: no path and a failed open both give null, and OpenSourceDocument goes on
    // without an error. Mode "at" appends, so earlier entries stay.
    if (!path || !*path) return nullptr;
    return crt::fopen(path, "at");
}

// ---- Body ----

enum class Action {
    // One value per effect, not per control word: \emdash and \endash share Hyphen, and the four
    // cell border words share ClBorder and differ only in their Dispatch value.
    Bullet,
    Bold,
    Caps,
    CellX,
    Cf,
    ClShading,
    ClForePattern,
    ClBackPattern,
    ClBorder,
    Cchs,
    Hyphen,
    SkipGroup,
    Font,
    FirstIndent,
    FontSize,
    FootnoteWord,
    Italic,
    InTable,
    Apostrophe,
    DoubleQuote,
    Line,
    LeftIndent,
    Outline,
    Object,
    Pict,
    Plain,
    ListText,
    Pard,
    Align,
    Row,
    RightIndent,
    Style,
    SpaceBefore,
    SpaceAfter,
    SmallCaps,
    Shadow,
    Strike,
    Super,
    Sub,
    NoSuperSub,
    Tab,
    TabStop,
    TabKind,
    TrowD,
    Underline,
    DottedUnderline,
    DoubleUnderline,
    UnderlineNone,
    Hidden,
    Unicode,
    UnicodeSkip,
    Bin,
    FieldInstruction,
};

// The value tells apart words that share an action: the border bit for ClBorder, the alignment for
// Align, the tab kind for TabKind. The other actions do not read it.
struct Dispatch {
    Action action;
    int value;
};

// Built on the first call and kept. The keys view string literals, so they stay valid.
// OpenSourceDocument also looks words up here to decide whether a group opens with body
// formatting.
const std::unordered_map<std::string_view, Dispatch>& DispatchTable() {
    static const std::unordered_map<std::string_view, Dispatch> table = {
        {"bullet", {Action::Bullet, 0}},
        {"b", {Action::Bold, 0}},
        {"caps", {Action::Caps, 0}},
        {"cellx", {Action::CellX, 0}},
        {"cf", {Action::Cf, 0}},
        {"clshdng", {Action::ClShading, 0}},
        {"clcfpat", {Action::ClForePattern, 0}},
        {"clcbpat", {Action::ClBackPattern, 0}},
        {"clbrdrl", {Action::ClBorder, 1}},
        {"clbrdrt", {Action::ClBorder, 2}},
        {"clbrdrr", {Action::ClBorder, 4}},
        {"clbrdrb", {Action::ClBorder, 8}},
        {"cchs", {Action::Cchs, 0}},
        {"emdash", {Action::Hyphen, 0}},
        {"endash", {Action::Hyphen, 0}},
        {"footer", {Action::SkipGroup, 0}},
        {"footerf", {Action::SkipGroup, 0}},
        {"footerl", {Action::SkipGroup, 0}},
        {"footerr", {Action::SkipGroup, 0}},
        {"header", {Action::SkipGroup, 0}},
        {"headerf", {Action::SkipGroup, 0}},
        {"headerl", {Action::SkipGroup, 0}},
        {"headerr", {Action::SkipGroup, 0}},
        // The plain-text stand-in for nested tables, whose cells are read themselves.
        {"nonesttables", {Action::SkipGroup, 0}},
        {"f", {Action::Font, 0}},
        {"fi", {Action::FirstIndent, 0}},
        {"fs", {Action::FontSize, 0}},
        {"footnote", {Action::FootnoteWord, 0}},
        {"i", {Action::Italic, 0}},
        {"intbl", {Action::InTable, 0}},
        {"lquote", {Action::Apostrophe, 0}},
        {"rquote", {Action::Apostrophe, 0}},
        {"ldblquote", {Action::DoubleQuote, 0}},
        {"rdblquote", {Action::DoubleQuote, 0}},
        {"line", {Action::Line, 0}},
        {"li", {Action::LeftIndent, 0}},
        {"outl", {Action::Outline, 0}},
        {"object", {Action::Object, 0}},
        {"pict", {Action::Pict, 0}},
        {"plain", {Action::Plain, 0}},
        {"pntext", {Action::ListText, 0}},
        {"listtext", {Action::ListText, 0}},
        {"pard", {Action::Pard, 0}},
        {"ql", {Action::Align, kAlignLeft}},
        {"qr", {Action::Align, kAlignRight}},
        {"qj", {Action::Align, kAlignJustified}},
        {"qc", {Action::Align, kAlignCentred}},
        {"row", {Action::Row, 0}},
        {"ri", {Action::RightIndent, 0}},
        {"s", {Action::Style, 0}},
        {"sb", {Action::SpaceBefore, 0}},
        {"sa", {Action::SpaceAfter, 0}},
        {"scaps", {Action::SmallCaps, 0}},
        {"shad", {Action::Shadow, 0}},
        {"strike", {Action::Strike, 0}},
        {"super", {Action::Super, 0}},
        {"sub", {Action::Sub, 0}},
        {"nosupersub", {Action::NoSuperSub, 0}},
        {"tab", {Action::Tab, 0}},
        {"tx", {Action::TabStop, 0}},
        {"tqr", {Action::TabKind, 1}},
        {"tqc", {Action::TabKind, 2}},
        {"tqdec", {Action::TabKind, 3}},
        {"trowd", {Action::TrowD, 0}},
        {"ul", {Action::Underline, 0}},
        {"uld", {Action::DottedUnderline, 0}},
        {"uldb", {Action::DoubleUnderline, 0}},
        {"ulnone", {Action::UnderlineNone, 0}},
        // Other single-line underline kinds current writers emit read as underline.
        {"ulw", {Action::Underline, 0}},
        {"ulth", {Action::Underline, 0}},
        {"ulwave", {Action::Underline, 0}},
        {"ulhwave", {Action::Underline, 0}},
        {"uldash", {Action::Underline, 0}},
        {"uldashd", {Action::Underline, 0}},
        {"uldashdd", {Action::Underline, 0}},
        {"ulldash", {Action::Underline, 0}},
        {"v", {Action::Hidden, 0}},
        {"u", {Action::Unicode, 0}},
        {"uc", {Action::UnicodeSkip, 0}},
        {"bin", {Action::Bin, 0}},  // without a count; with one it is a binary token
        {"fldinst", {Action::FieldInstruction, 0}},
    };
    return table;
}

// The complement is computed as an int, and the cast brings it back to 16 bits. Several flags can
// be passed at once, as \nosupersub does.
void SetFlag(CharacterState& s, WORD flag, bool on) {
    if (on)
        s.formats |= flag;
    else
        s.formats &= static_cast<WORD>(~flag);
}

// The typographic characters the reader reads as plain ASCII, by Windows-1252 byte.
int TypographicReplacement(BYTE c) {
    switch (c) {
        case 0x91:
        case 0x92:
            return '\'';
        case 0x93:
        case 0x94:
            return '"';
        case 0x95:
            return '*';
        case 0x96:
        case 0x97:
            return '-';
        default:
            return -1;
    }
}

// A character escape's byte after the mappings of the character set.
BYTE MapEscapedByte(const SourceDocument* document, BYTE c) {
    // A \cchs value above 255 selects a different set of byte values for the same plain
    // characters: 0xD2 becomes a double quote here, but stays 0xD2 under character set 0.
    if (document->characterSet > 255) {
        switch (c) {
            case 0xA5:
                return '*';
            case 0xD0:
            case 0xD1:
                return '-';
            case 0xD2:
            case 0xD3:
                return '"';
            case 0xD4:
            case 0xD5:
                return '\'';
            default:
                return c;
        }
    }
    int replacement = TypographicReplacement(c);
    return replacement >= 0 ? static_cast<BYTE>(replacement) : c;
}

// Skips the fallback of a \uN read as a character: count tokens, line ends not counted; a brace
// ends it early (and is left for the caller).
void SkipUnicodeFallback(SourceDocument* document, int count) {
    // With a count of 1, either a single '?' or one \'xx escape is skipped, since an escape
    // arrives as one token.
    BufferedStream* input = document->input;
    RtfToken t;
    while (count > 0) {
        switch (NextToken(input, &t)) {
            case kTokenEnd:
                return;
            case kTokenGroupOpen:
                // The brace goes back to the input so that ReadParagraph meets it and keeps its
                // group states and depth in step.
                UnreadStreamChar(input, '{');
                return;
            case kTokenGroupClose:
                UnreadStreamChar(input, '}');
                return;
            case kTokenCharacter:
                if (t.character != '\r' && t.character != '\n') --count;
                break;
            default:
                --count;
                break;
        }
    }
}

enum class WordResult { Continue, EndParagraph, Fail };

// The offset is that of the word's backslash, and the input already stands behind the word.
// endKind is written only when the result is EndParagraph.
WordResult DispatchWord(SourceDocument* document, const RtfToken& cw, LONG offset, WORD* endKind) {
    BufferedStream* input = document->input;
    CharacterState& s = document->state;
    // Measured before any action reads further: a word that starts at 100 and leaves the input at
    // 105 is 5 bytes long. Actions that consume more input work out their own length.
    DWORD length = static_cast<DWORD>(input->filePosition - offset);
    const std::string_view name = cw.Name();
    // Toggle words: \b and \b1 switch on, \b0 switches off.
    bool on = !cw.hasParameter || cw.parameter != 0;

    static const std::unordered_map<std::string_view, WORD> kEnds = {{"par", kEndPar},
                                                                     {"cell", kEndCell},
                                                                     {"sect", kEndSect},
                                                                     {"page", kEndPage},
                                                                     {"column", kEndColumn}};
    // Words that end a paragraph are looked up first. \row is not among them: it only changes the
    // table state, and reading goes on.
    if (auto end = kEnds.find(name); end != kEnds.end()) {
        // Outside a table, ReadParagraph makes this the start position of the next paragraph.
        document->endPosition = input->filePosition;
        *endKind = end->second;
        // Only \par leaves a paragraph mark of its own here. The mark's formats are kept because
        // it can be hidden like any character, and its bytes may then belong to a marker.
        if (end->second == kEndPar) {
            document->paragraphMark = 1;
            document->paragraphMarkOffset = offset;
            document->paragraphMarkLength = length;
            document->paragraphMarkFormat = s.formats;
        } else if (end->second == kEndCell && !document->inTable) {
            // A \cell without a preceding \intbl still counts as the first cell of a row.
            // ReadParagraph raises the index after building, so the next cell is 2.
            document->inTable = 1;
            document->cellIndex = 1;
        }
        return WordResult::EndParagraph;
    }
    if (name.compare(0, 5, "field") == 0) {
        // A new field begins, so an asterisk still waiting for its source range is let go.
        // Otherwise a closing brace of this field would overwrite that range.
        document->pendingSymbol = -1;
        return WordResult::Continue;
    }
    if (name.compare(0, 8, "footnote") == 0 && name != "footnote") {
        // The exact word \footnote goes through the table below to the same function.
        BeginFootnote(document);  // words beginning with footnote, as Word 6 writes them
        return WordResult::Continue;
    }
    const auto& table = DispatchTable();
    auto it = table.find(name);
    // An unknown word has no effect, but the text that follows it in its group is still read as
    // text.
    if (it == table.end()) return WordResult::Continue;
    long n = cw.parameter;
    switch (it->second.action) {
        case Action::Bullet:
            AddCharacter(document, '*', offset, length);
            break;
        case Action::Bold:
            SetFlag(s, CharacterFormat::Bold, on);
            break;
        case Action::Caps:
            SetFlag(s, CharacterFormat::Caps, on);
            // Caps and small caps exclude each other when switched on. Switching one off leaves
            // the other alone.
            if (on) SetFlag(s, CharacterFormat::SmallCaps, false);
            break;
        case Action::CellX:
            // \cellx comes after the words describing its cell, so the pending values belong to
            // the cell whose right boundary this is. They are then reset, so that the next cell
            // does not inherit them.
            document->cells.push_back({static_cast<LONG>(n), document->pendingBorders,
                                       document->pendingShading, document->pendingBackground,
                                       document->pendingForeground});
            document->pendingBorders = 0;
            document->pendingShading = -1;
            document->pendingBackground = document->pendingForeground = 0;
            break;
        case Action::Cf:
            s.colour = ToWord(n);
            break;
        case Action::ClShading:
            // The parameter is in hundredths of a percent: 2500 is stored as 25.
            document->pendingShading = ToShort(n / 100);
            break;
        case Action::ClForePattern:
            document->pendingForeground = ToWord(n);
            break;
        case Action::ClBackPattern:
            document->pendingBackground = ToWord(n);
            break;
        case Action::ClBorder:
            // Each border word adds its bit: top and bottom together give 2 | 8 = 10.
            document->pendingBorders |= static_cast<WORD>(it->second.value);
            break;
        case Action::Cchs:
            // Part of the group state, so the value in force before a group returns at its closing
            // brace.
            document->characterSet = ToWord(n);
            break;
        case Action::Hyphen:
            AddCharacter(document, '-', offset, length);
            break;
        case Action::SkipGroup:
            // This closes the group as well, which is why ReadParagraph checks the depth again
            // after each token.
            SkipRestOfGroup(document);
            break;
        case Action::Font:
            s.font = ToWord(n);
            break;
        case Action::FirstIndent:
            s.firstIndent = ToShort(n);
            break;
        case Action::FontSize:
            // \fs counts half points: 24 gives 12, and an odd 21 is cut to 10.
            s.pointSize = ToWord(n / 2);
            break;
        case Action::FootnoteWord:
            BeginFootnote(document);
            break;
        case Action::Italic:
            SetFlag(s, CharacterFormat::Italic, on);
            break;
        case Action::InTable:
            // Only the first \intbl of a row sets the index to 1. Paragraphs of later cells repeat
            // the word and must not restart the count.
            if (!document->inTable) {
                document->inTable = 1;
                document->cellIndex = 1;
            }
            break;
        case Action::Apostrophe:
            AddCharacter(document, '\'', offset, length);
            break;
        case Action::DoubleQuote:
            AddCharacter(document, '"', offset, length);
            break;
        case Action::Line:
            // Line ends in the RTF source itself are dropped by ReadParagraph, so this character
            // marks a real line break within the paragraph.
            AddCharacter(document, '\n', offset, length);
            break;
        case Action::LeftIndent:
            s.leftIndent = ToShort(n);
            break;
        case Action::Outline:
            SetFlag(s, CharacterFormat::Outline, on);
            break;
        case Action::Object: {
            // The brace opened last before \object. The placeholder's source range runs from it to
            // just behind the object's closing brace, so the whole group belongs to one character.
            LONG start = document->lastGroupStart;
            size_t before = document->pendingPictures.size();
            ReadObject(document);
            // A longer list shows that the object had a result picture, and the placeholder is
            // then the last character in the work array.
            if (document->pendingPictures.size() > before && !document->work.empty() &&
                document->work.back().character == kPicturePlaceholder) {
                document->work.back().offset = start;
                document->work.back().length = static_cast<DWORD>(input->filePosition - start);
            }
            // ReadObject consumed the closing brace but keeps only its own depth count, so the
            // document's state is brought in step here.
            PopGroupState(document);
            if (document->depth > 0) --document->depth;
            break;
        }
        case Action::Pict: {
            // A picture in hidden text leaves neither a placeholder nor a record. SkipRestOfGroup
            // already pops the group, so this path must leave before the pop below.
            if (s.formats & CharacterFormat::Hidden) {
                SkipRestOfGroup(document);
                break;
            }
            LONG start = document->lastGroupStart;
            Picture picture;
            if (ReadPicture(document, &picture)) {
                // Success means the placeholder was just added, so the last work character is the
                // one to receive the group's source range.
                document->work.back().offset = start;
                document->work.back().length = static_cast<DWORD>(input->filePosition - start);
                // The move hands over the global memory block, since a Picture cannot be copied
                // and has one owner.
                document->pendingPictures.push_back(std::move(picture));
            }
            // The picture's group has ended either way.
            PopGroupState(document);
            if (document->depth > 0) --document->depth;
            break;
        }
        case Action::Plain:
            // This clears the hidden flag as well, so text after \plain is visible unless \v comes
            // again.
            s.formats = 0;
            s.pointSize = 12;
            s.font = document->defaultFont;
            s.colour = 0;
            document->characterSet = 0;
            break;
        case Action::ListText:
            BeginListText(document);
            break;
        case Action::Pard:
            // Resets the paragraph's layout but not its character formats or its place in a table:
            // inTable stays set until \row.
            s.style = 0;
            s.alignment = kAlignLeft;
            s.firstIndent = s.leftIndent = s.rightIndent = s.spaceBefore = s.spaceAfter = 0;
            document->tabs.clear();
            document->pendingTabKind = 0;
            break;
        case Action::Align:
            s.alignment = static_cast<WORD>(it->second.value);
            break;
        case Action::Row:
            // The cell definitions are kept here and cleared by the next \trowd, so a row without
            // its own definition still has the last one.
            document->inTable = 0;
            document->cellIndex = 0;
            // The next paragraph starts after the row; one already under way (its cell never
            // ended) keeps its start, so that nothing is put in front of it inside its text.
            if (document->work.empty()) document->startPosition = input->filePosition;
            break;
        case Action::RightIndent:
            s.rightIndent = ToShort(n);
            break;
        case Action::Style:
            s.style = ToWord(n);
            break;
        case Action::SpaceBefore:
            s.spaceBefore = ToShort(n);
            break;
        case Action::SpaceAfter:
            s.spaceAfter = ToShort(n);
            break;
        case Action::SmallCaps:
            SetFlag(s, CharacterFormat::SmallCaps, on);
            if (on) SetFlag(s, CharacterFormat::Caps, false);
            break;
        case Action::Shadow:
            SetFlag(s, CharacterFormat::Shadow, on);
            break;
        case Action::Strike:
            SetFlag(s, CharacterFormat::Strike, on);
            break;
        case Action::Super:
            SetFlag(s, CharacterFormat::Superscript, on);
            // Superscript and subscript exclude each other in the same way as caps and small caps.
            if (on) SetFlag(s, CharacterFormat::Subscript, false);
            break;
        case Action::Sub:
            SetFlag(s, CharacterFormat::Subscript, on);
            if (on) SetFlag(s, CharacterFormat::Superscript, false);
            break;
        case Action::NoSuperSub:
            SetFlag(s, CharacterFormat::Superscript | CharacterFormat::Subscript, false);
            break;
        case Action::Tab:
            AddCharacter(document, '\t', offset, length);
            break;
        case Action::TabStop:
            // Tab stops beyond kMaxTabStops are dropped, but the pending kind is still used up.
            if (document->tabs.size() < static_cast<size_t>(kMaxTabStops))
                document->tabs.push_back({document->pendingTabKind, ToShort(n)});
            // The kind applies to one stop only: \tqr\tx2880 stores kind 1 at 2880, and a plain
            // \tx after it is a left tab again.
            document->pendingTabKind = 0;
            break;
        case Action::TabKind:
            document->pendingTabKind = static_cast<WORD>(it->second.value);
            break;
        case Action::TrowD:
            // A new row definition starts empty. The pending values go too, so border words left
            // without a \cellx do not reach the new row's first cell.
            document->cells.clear();
            document->pendingBorders = 0;
            document->pendingShading = -1;
            document->pendingBackground = document->pendingForeground = 0;
            break;
        case Action::Underline:
        case Action::DottedUnderline:
        case Action::DoubleUnderline: {
            WORD flag = it->second.action == Action::Underline ? CharacterFormat::Underline
                        : it->second.action == Action::DottedUnderline
                            ? CharacterFormat::DottedUnderline
                            : CharacterFormat::DoubleUnderline;
            // A character has one kind of underline at a time, so the set is cleared before the
            // new flag is added. Switching off any one kind therefore removes whichever was on.
            SetFlag(s, kUnderlineFlags, false);
            if (on) SetFlag(s, flag, true);
            break;
        }
        case Action::UnderlineNone:
            SetFlag(s, kUnderlineFlags, false);
            break;
        case Action::Hidden:
            // Hidden characters are still added to the work array, carrying this flag.
            // BuildParagraph finds the markup in those runs.
            SetFlag(s, CharacterFormat::Hidden, on);
            break;
        case Action::Unicode: {
            if (!cw.hasParameter) break;
            // RTF writes codes above 32767 as negative 16-bit numbers: -3913 becomes -3913 + 65536
            // = 61623.
            long code = n < 0 ? n + 65536 : n;
            // Codes below 32 give 0 as well and so are treated like characters missing from the
            // code page.
            BYTE c = code >= 32 ? UnicodeToAnsi(static_cast<char32_t>(code)) : 0;
            if (c == 0) break;  // not in the code page: the fallback that follows is the text
            int replacement = TypographicReplacement(c);
            if (replacement >= 0) c = static_cast<BYTE>(replacement);
            SkipUnicodeFallback(document, document->unicodeSkip);
            AddCharacter(document, c, offset, static_cast<DWORD>(input->filePosition - offset));
            break;
        }
        case Action::UnicodeSkip:
            // Only counts from 0 to 15 are accepted. Another value leaves the count in force, so a
            // wild number cannot swallow a stretch of text.
            if (cw.hasParameter && n >= 0 && n < 16) document->unicodeSkip = static_cast<WORD>(n);
            break;
        case Action::Bin:
            break;
        case Action::FieldInstruction:
            // \fldinst without a leading \*. ReadFieldInstruction has closed its own group, so the
            // skip for an ASK field applies to the field group around it.
            if (ReadFieldInstruction(document)) SkipRestOfGroup(document);
            break;
    }
    return WordResult::Continue;
}

}  // namespace

// ---- Group states ----

void PushGroupState(SourceDocument* document) {
    // The current state is copied, not reset, so a group starts with its parent's formatting.
    // Table state is not saved here: cells and inTable run on across braces.
    GroupState g;
    g.state = document->state;
    g.characterSet = document->characterSet;
    g.unicodeSkip = document->unicodeSkip;
    g.tabs = document->tabs;
    document->groups.push_back(std::move(g));
}

void PopGroupState(SourceDocument* document) {
    // groups holds one entry fewer than document->depth, because the outer group has no saved
    // state. Its closing brace therefore finds the list empty and restores nothing.
    if (document->groups.empty()) return;
    // Taken off the list before the callbacks run, so they see the document with the enclosing
    // group's state already back in force.
    GroupState g = std::move(document->groups.back());
    document->groups.pop_back();
    document->state = g.state;
    document->characterSet = g.characterSet;
    document->unicodeSkip = g.unicodeSkip;
    document->tabs = std::move(g.tabs);
    // Last registered, first run: a note that began after a list text in the same group is ended
    // before the list text is.
    for (auto it = g.callbacks.rbegin(); it != g.callbacks.rend(); ++it)
        it->function(document, it->value);
}

void RegisterGroupEndCallback(SourceDocument* document, GroupEndFunction function, WORD value) {
    // At the outer level there is no saved state to hold a callback, and the request is dropped.
    if (document->groups.empty()) return;
    document->groups.back().callbacks.push_back({function, value});
}

void AddCharacter(SourceDocument* document, BYTE character, LONG offset, DWORD length) {
    // Capitals change the stored byte only; the flags and the source range are kept, so the writer
    // can still find the original bytes. Small caps are raised only when the setting read at
    // opening asks for it.
    const CharacterState& s = document->state;
    if (((s.formats & CharacterFormat::Caps) ||
         ((s.formats & CharacterFormat::SmallCaps) && document->smallCapsToUpper)))
        character = AnsiUpperChar(character);
    // The attributes are copied into each character, so later format words do not affect text
    // already read.
    document->work.push_back({character, s.formats, s.pointSize, s.font, s.colour, offset, length});
}

void SkipRestOfGroup(SourceDocument* document) {
    // Reads past the closing brace, then does what ReadParagraph does for one. At the outer level
    // the depth becomes 0, which ends the document.
    SkipGroupBytes(document->input, 1);
    PopGroupState(document);
    if (document->depth > 0) --document->depth;
}

// ---- Opening ----

SourceDocument* OpenSourceDocument(RuleContext* context, LPCSTR sourcePath, LPCSTR markedCopyPath,
                                   LPCSTR exportListPath, LPCSTR nodeLogPath, LPCSTR linkLogPath,
                                   SourceDocumentCallback nodeCallback,
                                   SourceDocumentCallback linkCallback, LPVOID callbackData) {
    // The caller owns the result. Failures below delete the document before returning null, having
    // set the rule error first.
    auto* document = new SourceDocument;
    document->context = context;
    // Read once per document and on by default, so a missing key raises small caps to capitals.
    document->smallCapsToUpper =
        GetPrivateProfileInt("StructureExpert", "SmallCapsToUpperCase", 1, "qvauthor.ini") != 0;
    document->input = OpenInputStream(context, sourcePath);
    if (!document->input) {
        SetRuleError(context, kRuleErrorCode, kErrorCantOpenSource);
        delete document;
        return nullptr;
    }
    BufferedStream* input = document->input;

    // The body begins at \pard or \trowd at the outer level, at list text, at text or a control
    // symbol at the outer level, or at a group directly inside the outer one that opens with text
    // or a formatting word (as pandoc writes {\pard ...}), directly or through groups opening
    // with groups (as the writer's hidden tag before a word at the start of such a group). The
    // input is set back to where the body begins, so that the paragraph reader sees its groups
    // and words itself. A document whose outer group closes before any body has no paragraphs.
    int depth = 0;
    // The scan succeeds in two ways: a body was found, or the outer group closed first. With
    // neither set, the input ran out.
    bool body = false, closed = false;
    LONG bodyAt = -1;
    // The number of groups open at bodyAt, from which the group states and the depth are rebuilt
    // after the scan.
    int bodyDepth = 1;
    LONG lastBrace = 0;
    LONG openingBrace = 0;      // of the group opened at the outer level whose first token is next
    bool groupOpening = false;  // (through groups opening with groups)
    bool justOpened = false;    // the token before was a group's opening brace
    bool rtfWord = false;       // \rtfN at the outer level
    // A closing brace, read here or by a table reader: the outer one ends the document.
    auto closeGroup = [&](LONG at) {
        // With bodyDepth 0 the first ReadParagraph call reports the end at once. A stray closing
        // brace at depth 0 changes nothing.
        if (depth == 1) {
            closed = true;
            bodyAt = at;
            bodyDepth = 0;
        } else if (depth > 0) {
            --depth;
        }
    };
    // Only notes the place. The input has already been read beyond it and is set back after the
    // loop.
    auto startBody = [&](LONG at, int levels) {
        body = true;
        bodyAt = at;
        bodyDepth = levels;
    };
    RtfToken t;
    while (!body && !closed) {
        RtfTokenKind kind = NextToken(input, &t);
        if (kind == kTokenEnd) break;
        LONG position = t.offset;
        // Blanks are passed over before the flags below are cleared, so a word after "{ " still
        // counts as the first in its group.
        if (kind == kTokenCharacter &&
            (t.character == '\r' || t.character == '\n' || t.character == ' '))
            continue;
        if (kind == kTokenGroupOpen) {
            ++depth;
            lastBrace = position;
            justOpened = true;
            if (depth == 2) openingBrace = position;
            // In "{{\v tag}Word}" inside the outer group, the flag survives the second brace while
            // openingBrace stays at the first, so the body starts there.
            groupOpening = depth == 2 || groupOpening;
            continue;
        }
        // Both flags hold for one token only: they are read and cleared here, so anything later in
        // the group no longer counts as opening it.
        bool opening = groupOpening;
        groupOpening = false;
        const bool firstInGroup = justOpened;
        justOpened = false;
        switch (kind) {
            case kTokenGroupClose:
                closeGroup(position);
                break;
            case kTokenCharacter:
                // Text deeper in a header group, such as a title in the document information,
                // meets neither condition and is ignored.
                if (opening) {
                    // The level is 1 because the reader starts at the brace itself and will count
                    // it again.
                    startBody(openingBrace, 1);
                    depth = 1;
                } else if (depth == 1) {
                    startBody(position, 1);
                }
                break;
            case kTokenSymbol:
                // In a group like {\*\generator ...} the \* uses up the opening flag without
                // starting the body, so the words and text behind it are ignored too.
                if (depth == 1 && t.character != '*') startBody(position, 1);
                break;
            case kTokenBinary:  // \bin is a formatting word to the group-opening rule
                if (opening) {
                    startBody(openingBrace, 1);
                    depth = 1;
                }
                break;
            case kTokenWord: {
                std::string_view name = t.Name();
                if (name == "stylesheet") {
                    // A repeated table replaces the earlier one. The reader returns the position
                    // of the closing brace it consumed, or a negative value, in which case no
                    // group is closed here.
                    document->styles.clear();
                    document->highestStyleNumber = 0;
                    document->styleSheetEnd = ReadStyleSheet(document);
                    if (document->styleSheetEnd >= 0) closeGroup(document->styleSheetEnd);
                } else if (name == "colortbl") {
                    document->colours.clear();
                    document->colourTableEnd = ReadColourTable(document);
                    if (document->colourTableEnd >= 0) closeGroup(document->colourTableEnd);
                } else if (name == "fonttbl") {
                    document->fonts.clear();
                    document->fontTableEnd = ReadFontTable(document);
                    if (document->fontTableEnd >= 0) closeGroup(document->fontTableEnd);
                } else if ((name == "pard" || name == "trowd") && depth == 1) {
                    // At the outer level only. As the first word of a group inside the outer one,
                    // the same words are caught by the opening rule below.
                    startBody(position, 1);
                } else if (name == "pntext" || name == "listtext") {
                    // From the list text's own group; a list word outside one starts the body
                    // where it stands.
                    if (firstInGroup)
                        startBody(lastBrace, depth - 1);
                    else
                        startBody(position, depth);
                    // For the usual {\listtext ...} at depth 2, the body starts at that brace with
                    // one group open, since the brace is read again.
                    depth = bodyDepth;
                } else if (opening && DispatchTable().count(name) &&
                           DispatchTable().at(name).action != Action::SkipGroup) {
                    // Header and footer words are excluded by their SkipGroup action, so a
                    // {\header ...} before the text does not start the body.
                    startBody(openingBrace, 1);
                    depth = 1;
                } else if (name == "rtf" && depth == 1) {
                    // Used only for the marked copy: missing tables can be inserted only after a
                    // header that really began as RTF.
                    rtfWord = true;
                } else if (name == "deff" && t.hasParameter) {
                    // The font in force at the start of the body and after each \plain.
                    document->defaultFont = ToWord(t.parameter);
                }
                break;
            }
            default:
                break;
        }
    }
    if ((!body && !closed) || bodyDepth < 0 || static_cast<DWORD>(bodyDepth) > kMaxGroupDepth) {
        SetRuleError(context, kRuleErrorCode,
                     input->readFailed ? kErrorReadingSource : kErrorParsingSource);
        delete document;  // closes the input
        return nullptr;
    }
    // From here on, tokens seen during the scan are read a second time, now by ReadParagraph.
    SeekInputStream(input, bodyAt);
    depth = bodyDepth;

    document->documentSize = GetStreamSize(input);
    document->depth = static_cast<DWORD>(depth);
    document->startPosition = input->filePosition;
    document->bodyStart = input->filePosition;
    // The scan did not follow formatting words, so the body starts from the defaults and picks up
    // its formats as ReadParagraph meets them.
    document->state = CharacterState{};
    document->state.font = document->defaultFont;
    document->state.pointSize = 12;
    document->state.alignment = kAlignLeft;
    document->characterSet = 0;
    document->nextDocumentPosition = 1;
    document->documentName = "_" + FileNamePart(sourcePath);
    // One saved state for each open group except the outer one: a body that starts at depth 3
    // needs two, or its closing braces would not match the list.
    for (int level = 1; level < depth; ++level) PushGroupState(document);

    // These colours are looked up in the document's own table, so this has to wait until the scan
    // has read it.
    document->generatedHotwordColour = LowestColourIndex(document, 128, 128, 0);
    document->generatedMarkerColour = LowestColourIndex(document, 128, 0, 128);
    document->authorColour = LowestColourIndex(document, 0, 0, 255);
    bool haveMarkerStyle = false;
    for (const StyleEntry& style : document->styles) {
        // The name is compared without regard to case, and the first match wins.
        if (AnsiEqualNoCase(style.name, kMarkerStyleName)) {
            document->markerStyle = style.number;
            haveMarkerStyle = true;
            break;
        }
    }
    if (!haveMarkerStyle) {
        // One above the highest number in use, so it cannot clash: with 15 as the highest the
        // marker style becomes 16. The flag records that the style is not in the source's own
        // sheet.
        document->markerStyle = static_cast<WORD>(document->highestStyleNumber + 1);
        document->styles.push_back({document->markerStyle, kMarkerStyleName});
        document->markerStyleAdded = 1;
    }
    if (document->fontTableEnd < 0) {  // no font table: Arial is missing too
        document->markerFont = 0;
        document->markerFontMissing = 1;
    }

    if (markedCopyPath && *markedCopyPath) {
        // Creating the copy truncates it: over the source it would destroy the document.
        if (dosns::SameFile(sourcePath, markedCopyPath)) {
            SetRuleError(context, kRuleErrorCode, kErrorCopyIsSource);
            delete document;
            return nullptr;
        }
        // The writer puts marker paragraphs where the body begins, and the tables it must add
        // when the header has none: sound places only when the header really ended there, the
        // body at the outer level (so that the copy's reader finds the body where they begin)
        // and, for tables, after a header that began with \rtfN. Otherwise (a damaged start or
        // header read as body) nothing is written at all.
        bool tablesAtBodyStart = (document->markerFontMissing && document->fontTableEnd < 0) ||
                                 (document->markerStyleAdded && document->styleSheetEnd < 0 &&
                                  document->colourTableEnd < 0 && document->fontTableEnd < 0);
        // A document that closed before any body skips this test. Otherwise a body found inside a
        // second group, for instance, has depth 2 and the copy is refused.
        if (!closed && (bodyDepth != 1 || (tablesAtBodyStart && !rtfWord))) {
            SetRuleError(context, kRuleErrorCode, kErrorCantCreateCopy);
            delete document;
            return nullptr;
        }
        // Created after the other checks, because opening it empties an existing file. The steps
        // after this one do not fail, so a refused document never leaves an emptied copy behind.
        document->markedCopy = CreateOutputStream(context, markedCopyPath);
        if (!document->markedCopy) {
            SetRuleError(context, kRuleErrorCode, kErrorCantCreateCopy);
            delete document;
            return nullptr;
        }
    }
    document->exportList = OpenLog(exportListPath);
    document->nodeLog = OpenLog(nodeLogPath);
    document->linkLog = OpenLog(linkLogPath);
    document->nodeCallback = nodeCallback;
    document->linkCallback = linkCallback;
    document->callbackData = callbackData;
    document->footnoteCounter = document->annotationCounter = 0;
    return document;
}

// ---- Reading ----

BOOL ReadParagraph(SourceDocument* document, Paragraph** paragraph) {
    *paragraph = nullptr;
    // A call returns 1 with a paragraph, 1 with a null paragraph at the document's end, and 0 on
    // failure. The mark and the list text end belong to one paragraph, so they are reset per call.
    document->paragraphMark = 0;
    document->listTextEnd = -1;
    WORD endKind = kEndDocument;
    if (document->readFailure) {
        Fail(document, document->readFailure);
        return 0;
    }
    // The outer group closed during an earlier call, or the document had no body. Further calls
    // keep answering the end.
    if (document->depth == 0) return 1;
    BufferedStream* input = document->input;
    document->work.clear();
    bool ended = false;
    RtfToken t;
    while (!ended) {
        RtfTokenKind kind = NextToken(input, &t);
        LONG position = t.offset;
        switch (kind) {
            case kTokenEnd:
                // A sound document ends with its outer brace, so running out of input here is a
                // failure, and the paragraph under way is not delivered.
                Fail(document, EndFailure(input));
                return 0;
            case kTokenCharacter:
                if (t.character != '\r' && t.character != '\n')
                    AddCharacter(document, t.character, position, 1);
                break;
            case kTokenGroupOpen:
                // Each open group costs a saved state, so the limit keeps a file of endless
                // opening braces from using up memory.
                if (document->depth >= kMaxGroupDepth) {
                    Fail(document, kErrorParsingSource);
                    return 0;
                }
                // A single value, not a stack: it names the brace opened last, and the picture,
                // object and symbol code take their source range from it.
                document->lastGroupStart = position;
                PushGroupState(document);
                ++document->depth;
                break;
            case kTokenGroupClose:
                // Gives the asterisk of a SYMBOL field its source bytes. The upper bound guards
                // against an index left from an earlier, longer paragraph.
                if (document->pendingSymbol >= 0 &&
                    document->pendingSymbol < static_cast<LONG>(document->work.size())) {
                    RawCharacter& symbol = document->work[document->pendingSymbol];
                    symbol.offset = document->lastGroupStart;
                    // The closing brace is included: a group opened at 200 and closed at 230 has
                    // length 31.
                    symbol.length = static_cast<DWORD>(position + 1 - document->lastGroupStart);
                }
                document->pendingSymbol = -1;
                PopGroupState(document);
                // This is the outer group's brace. The end position is the brace itself, so that
                // anything inserted there still falls inside the document.
                if (document->depth <= 1) {
                    document->depth = 0;
                    document->endPosition = position;
                    endKind = kEndDocument;
                    ended = true;
                } else {
                    --document->depth;
                }
                break;
            case kTokenWord:
                if (DispatchWord(document, t, position, &endKind) == WordResult::EndParagraph)
                    ended = true;
                break;
            case kTokenSymbol: {
                BYTE symbol = t.character;
                if (symbol == '\'') {
                    // A negative hexValue means no usable digits followed, and nothing is added.
                    // Otherwise the four bytes \'93 become one double quote.
                    if (t.hexValue >= 0)
                        AddCharacter(document,
                                     MapEscapedByte(document, static_cast<BYTE>(t.hexValue)),
                                     position, 4);
                } else if (symbol == '~') {
                    // The non-breaking space and the non-breaking hyphen below become their plain
                    // forms, so text searches need not know them.
                    AddCharacter(document, ' ', position, 2);
                } else if (symbol == '_') {
                    AddCharacter(document, '-', position, 2);
                } else if (symbol == '{' || symbol == '}' || symbol == '\\') {
                    AddCharacter(document, symbol, position, 2);
                } else if (symbol == '*') {
                    // A result of 1 means the instruction's own group is closed already, and what
                    // is skipped here is the rest of the field around it, with its result.
                    if (ReadIgnorableDestination(document)) SkipRestOfGroup(document);
                } else if (symbol == '\r' || symbol == '\n') {
                    // A backslash before a line end is a paragraph mark in RTF.
                    document->endPosition = input->filePosition;
                    // Records the same facts as \par does, so the rest of the program need not
                    // tell the two apart.
                    document->paragraphMark = 1;
                    document->paragraphMarkOffset = position;
                    document->paragraphMarkLength = 2;
                    document->paragraphMarkFormat = document->state.formats;
                    endKind = kEndPar;
                    ended = true;
                }
                // Other symbols, such as the optional hyphen \-, add nothing to the text.
                break;
            }
            case kTokenBinary:
                break;
        }
        // A group read or skipped whole (a destination, a picture, a field) may have been the
        // document's own: the document ends with it, and nothing after it is read.
        if (!ended && document->depth == 0) {
            // Skipping a group lowers the depth even when the input ran out before its closing
            // brace. This check tells a cut-off file from a proper end.
            if (StreamEnded(input)) {
                Fail(document, EndFailure(input));
                return 0;
            }
            // The input stands just behind the closing brace, so one less is the brace itself, the
            // same place as when the brace is met directly.
            document->endPosition = input->filePosition - 1;
            endKind = kEndDocument;
            ended = true;
        }
    }
    // Nothing followed the last paragraph mark, so no empty paragraph is made up. An empty
    // paragraph with its own \par is still built.
    if (document->depth == 0 && document->work.empty() && endKind == kEndDocument) return 1;
    Paragraph* built = BuildParagraph(document, endKind);
    built->inputPosition = input->filePosition;
    document->work.clear();
    // Raised after building, so the paragraph keeps its own cell's number. A \par inside a cell
    // leaves the index alone, and the cell's paragraphs share it.
    if (endKind == kEndCell) ++document->cellIndex;
    // Inside a table the start stays in front of the row, so that nothing is inserted between its
    // cells. \row then moves it behind the row.
    if (!document->inTable) document->startPosition = document->endPosition;
    *paragraph = built;
    return 1;
}
