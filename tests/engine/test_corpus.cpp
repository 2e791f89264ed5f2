// The corpus test: every RTF document of the test corpus (tests/data/corpus, copies of the shared
// corpus) and the Word-written documents of the shared outside corpus (read in place, when that
// folder exists) must read through the reader to the end without an error, and the visible text
// the reader gives must agree word for word with what pandoc, an independent RTF reader, makes
// of the same document, once both are brought to the compared form described below. Each
// document that fails is reported with its first difference; the rules of the comparison have
// table tests of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// ---- Plain-text comparison with pandoc --------------------------------------------------------
//
// The corpus test reads each document twice: through our reader, and through pandoc
// (`pandoc -f rtf -t plain --wrap=none`), an independent RTF reader. Both texts are brought to
// one form and compared word for word. The rules, and why each is needed:
//
// pandoc's input. pandoc 2.17 is given a copy of the document changed in three ways that keep
// its meaning as RTF, each working around a shortcoming of that reader:
//  - a blank delimiter is written after every \uN (pandoc takes the character after the number
//    as the delimiter and then skips one more as the fallback, losing a letter of `na\u239?ve`);
//  - `\*\footnote` becomes `\footnote` (LibreOffice stars its footnotes; pandoc then drops them);
//  - each field is replaced by its result (pandoc drops the result of every field but some
//    hyperlinks, while the result is the text a reader of the document sees); an ASK field is
//    dropped whole, as our reader drops it;
//  - a \uN whose character is outside Windows-1252 is removed, so that pandoc reads the
//    writer's fallback text after it, as our reader does (a reader limited to one code page is
//    what the fallback is written for; most writers write '?').
// A removed control word is written as \qvnone, which no reader knows, so that its delimiter
// still ends the word before it.
// pandoc's output. Table grid drawing is removed: rule lines of simple tables are dropped and a
// grid table is read cell by cell, row by row, each cell's lines joined (the order in which our
// reader gives cells). Footnotes are compared apart from the body, in note order: pandoc's
// references `[N]` are removed and the notes it prints after the body form the note text. The
// plain writer's own markup is undone (`~~struck~~`, `x^(sup)`, `x_(sub)`, superscript and
// subscript digits). The characters our reader's table maps are compared as mapped (single
// quotes to ', double quotes to ", en and em dashes and the non-breaking hyphen to -, the bullet
// to *, the non-breaking space to a blank; the soft hyphen, which our reader ignores, is
// removed), and every character outside Windows-1252 becomes `?`.
// Our reader's output. Each paragraph is one line. The list text of a paragraph (its number or
// bullet, up to the list-text end) and picture placeholders are left out, as pandoc's plain text
// has neither; footnote text (between a note's begin and end marks) goes to the note text, and
// annotation text, which pandoc does not show, is left out.
// Both. A list marker standing first on a line (a bullet, or a number, letter or roman numeral
// followed by '.' or ')') is removed, since pandoc renumbers lists and draws its own bullets;
// white space is folded, and the words are compared in order.

struct Words {
    std::vector<std::string> body;
    std::vector<std::string> notes;
};

// Index just past the group that opens at s[open] ('{'), honouring \{, \}, \\ and \binN; npos
// when the group is not closed.
std::size_t GroupEnd(const std::string& s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (i + 4 < s.size() && s.compare(i + 1, 3, "bin") == 0 &&
                std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
                std::size_t j = i + 4;
                std::size_t count = 0;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                    count = count * 10 + static_cast<std::size_t>(s[j++] - '0');
                if (j < s.size() && s[j] == ' ') ++j;
                i = j + count - 1;
            } else {
                ++i;
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::string::npos;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when the field instruction text (after \fldinst) names an ASK field.
bool IsAskInstruction(const std::string& inst) {
    std::size_t i = 0;
    while (i < inst.size() &&
           (inst[i] == ' ' || inst[i] == '{' || inst[i] == '\r' || inst[i] == '\n'))
        ++i;
    std::string word;
    while (i < inst.size() && IsLetter(inst[i])) word += static_cast<char>(std::toupper(inst[i++]));
    return word == "ASK";
}

std::string PrepareForPandoc(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    bool dropNextResult = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 11, "{\\*\\fldinst") == 0 &&
            (i + 11 >= s.size() || !IsLetter(s[i + 11]))) {
            const std::size_t end = GroupEnd(s, i);
            if (end == std::string::npos) break;
            dropNextResult = IsAskInstruction(s.substr(i + 11, end - i - 12));
            i = end;
            continue;
        }
        if (s.compare(i, 9, "{\\fldrslt") == 0 && (i + 9 >= s.size() || !IsLetter(s[i + 9])) &&
            dropNextResult) {
            const std::size_t end = GroupEnd(s, i);
            if (end == std::string::npos) break;
            dropNextResult = false;
            i = end;
            continue;
        }
        if (s[i] != '\\') {
            out += s[i++];
            continue;
        }
        if (i + 1 >= s.size() || !IsLetter(s[i + 1])) {
            if (s.compare(i, 3, "\\*\\") == 0 && s.compare(i + 3, 8, "footnote") == 0 &&
                (i + 11 >= s.size() || !IsLetter(s[i + 11]))) {
                i += 2;  // keep \footnote, drop the star
                continue;
            }
            out.append(s, i, 2);  // a control symbol; \'xx keeps its digits as text
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && IsLetter(s[j])) ++j;
        const std::string word = s.substr(i + 1, j - i - 1);
        std::size_t k = j;
        if (k < s.size() && s[k] == '-') ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        const bool hasNumber = k > j && std::isdigit(static_cast<unsigned char>(s[k - 1]));
        // A word pandoc must not act on is renamed to one it ignores, keeping its delimiter.
        if (word == "field" || word == "fldrslt") {
            out += "\\qvnone ";
            i = (j < s.size() && s[j] == ' ') ? j + 1 : j;
            continue;
        }
        if (word == "u" && hasNumber) {
            long code = std::stol(s.substr(j, k - j));
            if (code < 0) code += 65536;
            if (code < 0 || code > 0xFFFF || UnicodeToAnsi(static_cast<char32_t>(code)) == 0) {
                out += "\\qvnone ";
                i = (k < s.size() && s[k] == ' ') ? k + 1 : k;
                continue;
            }
        }
        if (word == "bin" && hasNumber) {
            const std::size_t count = std::stoul(s.substr(j, k - j));
            if (k < s.size() && s[k] == ' ') ++k;
            out.append(s, i, k - i + count);
            i = k + count;
            continue;
        }
        out.append(s, i, k - i);
        if (word == "u" && hasNumber && (k >= s.size() || s[k] != ' ')) out += ' ';
        i = k;
    }
    return out;
}

// UTF-8 to code points (an invalid byte stands for U+FFFD).
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t u = extra == 0 ? c : (c & (0x3F >> extra));
        for (int e = 1; e <= extra; ++e)
            u = (u << 6) | (static_cast<unsigned char>(s[i + e]) & 0x3F);
        out += u;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// One line of pandoc's text in Windows-1252, with the reader's table applied.
std::string MapPandocLine(const std::string& utf8) {
    std::string out;
    for (char32_t u : DecodeUtf8(utf8)) {
        switch (u) {
            case 0x2018:
            case 0x2019:
                out += '\'';
                continue;
            case 0x201C:
            case 0x201D:
                out += '"';
                continue;
            case 0x2013:
            case 0x2014:
            case 0x2011:
                out += '-';
                continue;
            case 0x2022:
                out += '*';
                continue;
            case 0x00A0:
                out += ' ';
                continue;
            case 0x00AD:
                continue;
            case 0x00B9:
                out += '1';
                continue;
            case 0x00B2:
                out += '2';
                continue;
            case 0x00B3:
                out += '3';
                continue;
            default:
                break;
        }
        if (u == 0x2070) {
            out += '0';
            continue;
        }
        if (u >= 0x2074 && u <= 0x2079) {
            out += static_cast<char>('4' + (u - 0x2074));
            continue;
        }
        if (u >= 0x2080 && u <= 0x2089) {
            out += static_cast<char>('0' + (u - 0x2080));
            continue;
        }
        const BYTE b = UnicodeToAnsi(u);
        out += b ? static_cast<char>(b) : '?';
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Removes the plain writer's inline markup: ~~x~~, ^(x), _(x).
std::string UndoPlainMarkup(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "~~") == 0) {
            ++i;
            continue;
        }
        if ((line[i] == '^' || line[i] == '_') && i + 1 < line.size() && line[i + 1] == '(') {
            const std::size_t close = line.find(')', i + 2);
            if (close != std::string::npos) {
                out.append(line, i + 2, close - i - 2);
                i = close;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

// True for a list marker: a bullet, or a number, letter or roman numeral (digits may be joined
// by dots) ending in '.' or ')', optionally opened by '('.
bool IsListMarker(const std::string& w) {
    static const std::string bullets[] = {"-", "*", "+", "\x95", "\xB7", "o", "\xA7"};
    for (const auto& b : bullets)
        if (w == b) return true;
    if (w.size() < 2 || (w.back() != '.' && w.back() != ')')) return false;
    std::string core = w.substr(w[0] == '(' ? 1 : 0);
    core.pop_back();
    if (core.empty()) return false;
    const bool digits =
        std::all_of(
            core.begin(), core.end(),
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }) &&
        std::isdigit(static_cast<unsigned char>(core[0]));
    const bool letter = core.size() == 1 && IsLetter(core[0]);
    const bool roman = std::all_of(core.begin(), core.end(), [](char c) {
        return std::strchr("ivxlcdmIVXLCDM", c) != nullptr;
    });
    return digits || letter || roman;
}

// Appends the words of one line (Windows-1252), without a leading list marker.
void AddLineWords(const std::string& line, std::vector<std::string>& words) {
    std::vector<std::string> lineWords;
    std::string word;
    for (char c : line) {
        if (IsBlank(c)) {
            if (!word.empty()) lineWords.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) lineWords.push_back(std::move(word));
    std::size_t first = 0;
    if (!lineWords.empty() && IsListMarker(lineWords[0])) first = 1;
    words.insert(words.end(), lineWords.begin() + static_cast<std::ptrdiff_t>(first),
                 lineWords.end());
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool IsGridRule(const std::string& t) {  // +----+----+ (trimmed)
    return t.size() >= 2 && t.front() == '+' && t.back() == '+' &&
           t.find_first_not_of("+-=:") == std::string::npos;
}

bool IsSimpleRule(const std::string& t) {  // ------ ------- (trimmed)
    return !t.empty() && t.find_first_not_of("- ") == std::string::npos &&
           t.find("--") != std::string::npos;
}

// Splits a grid-table row line "| a | b |" into its cells.
std::vector<std::string> GridCells(const std::string& t) {
    std::vector<std::string> cells;
    std::size_t at = 1;
    while (at < t.size()) {
        std::size_t bar = t.find('|', at);
        if (bar == std::string::npos) break;
        cells.push_back(t.substr(at, bar - at));
        at = bar + 1;
    }
    return cells;
}

// pandoc's plain text as lines of table-free text, grid tables read cell by cell.
std::vector<std::string> FlattenTables(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::vector<std::string> rowCells;  // the current grid row, one entry per column
    auto flushRow = [&] {
        for (auto& cell : rowCells) out.push_back(cell);
        rowCells.clear();
    };
    for (const auto& line : lines) {
        const std::string t = Trim(line);
        if (IsGridRule(t)) {
            flushRow();
            continue;
        }
        if (t.size() >= 2 && t.front() == '|' && t.back() == '|') {
            const auto cells = GridCells(t);
            if (rowCells.size() < cells.size()) rowCells.resize(cells.size());
            for (std::size_t c = 0; c < cells.size(); ++c) rowCells[c] += "\n" + cells[c];
            continue;
        }
        flushRow();
        if (IsSimpleRule(t)) continue;
        out.push_back(line);
    }
    flushRow();
    return out;
}

// pandoc's plain text (UTF-8) in the compared form.
Words NormalisePandocText(const std::string& utf8) {
    std::vector<std::string> lines = SplitLines(utf8);
    // The notes stand after the body: from the last "[1] " line that follows a blank line.
    std::size_t notesAt = lines.size();
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].rfind("[1] ", 0) == 0 && (i == 0 || Trim(lines[i - 1]).empty())) {
            notesAt = i;
            break;
        }
    }
    Words words;
    std::vector<std::string> body(lines.begin(),
                                  lines.begin() + static_cast<std::ptrdiff_t>(notesAt));
    for (const auto& line : FlattenTables(body)) {
        std::string text = UndoPlainMarkup(line);
        std::string cleaned;
        for (std::size_t i = 0; i < text.size(); ++i) {  // note references [N]
            if (text[i] == '[') {
                std::size_t j = i + 1;
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
                if (j > i + 1 && j < text.size() && text[j] == ']') {
                    i = j;
                    continue;
                }
            }
            cleaned += text[i];
        }
        // pandoc's placeholder for a picture; our reader's placeholders are left out as well.
        for (std::size_t at; (at = cleaned.find("[image]")) != std::string::npos;)
            cleaned.replace(at, 7, " ");
        for (const auto& part : SplitLines(cleaned)) AddLineWords(MapPandocLine(part), words.body);
    }
    for (std::size_t i = notesAt; i < lines.size(); ++i) {
        std::string text = lines[i];
        if (text.size() > 1 && text[0] == '[') {
            const std::size_t close = text.find("] ");
            if (close != std::string::npos &&
                std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(close),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                text = text.substr(close + 2);
        }
        AddLineWords(MapPandocLine(UndoPlainMarkup(text)), words.notes);
    }
    return words;
}

// The first difference between two word lists, with some words of context; empty when equal.
std::string FirstDifference(const std::vector<std::string>& ours,
                            const std::vector<std::string>& theirs) {
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
    if (i == ours.size() && i == theirs.size()) return {};
    auto context = [i](const std::vector<std::string>& w) {
        std::string s;
        const std::size_t from = i > 6 ? i - 6 : 0;
        for (std::size_t k = from; k < w.size() && k < i + 8; ++k) {
            if (k == i) s += ">>";
            s += AnsiToUtf8(w[k]) + " ";
        }
        if (i >= w.size()) s += ">>(end)";
        return s;
    };
    return "word " + std::to_string(i) + " of " + std::to_string(ours.size()) + "/" +
           std::to_string(theirs.size()) + ": reader [" + context(ours) + "] pandoc [" +
           context(theirs) + "]";
}

// ---- Reading through our reader --------------------------------------------------------------

// Our reader's text of a document in the compared form; false and the reason when the document
// does not read to its end.
bool ReadWithReader(const std::string& hostPath, Words& words, std::string& error) {
    std::string dosPath;
    if (!dosns::ToDos(hostPath, dosPath)) {
        error = "no DOS name for " + hostPath;
        return false;
    }
    RuleContext* context = CreateRuleContext();
    SourceDocument* document = OpenSourceDocument(context, dosPath.c_str(), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!document) {
        error = std::string("open failed: ") + GetRuleErrorText(context, nullptr, 0);
        DestroyRuleContext(context);
        return false;
    }
    std::vector<WORD> openNotes;  // kinds of the notes open at the current character
    bool ok = true;
    for (;;) {
        Paragraph* p = nullptr;
        if (!ReadParagraph(document, &p)) {
            error = std::string("read failed: ") + GetRuleErrorText(context, nullptr, 0);
            ok = false;
            break;
        }
        if (!p) break;
        std::string body, note;
        std::size_t nextNote = 0;
        auto applyNotes = [&](LONG index) {
            while (nextNote < p->notes.size() && p->notes[nextNote].position <= index) {
                const NoteMark& mark = p->notes[nextNote++];
                if (mark.kind == kNoteEnd) {
                    if (!openNotes.empty()) openNotes.pop_back();
                } else {
                    openNotes.push_back(mark.kind);
                }
                note += '\n';  // one note's words never run into the next one's
            }
        };
        for (LONG i = 0; i < static_cast<LONG>(p->length); ++i) {
            applyNotes(i);
            if (i < p->listTextEnd) continue;
            const char c = p->text[static_cast<std::size_t>(i)];
            const bool placeholder =
                static_cast<BYTE>(c) == kPicturePlaceholder &&
                std::any_of(p->pictures.begin(), p->pictures.end(),
                            [i](const Picture& pict) { return pict.position == i; });
            if (placeholder) continue;
            if (openNotes.empty()) {
                body += c;
            } else if (openNotes.back() == kNoteFootnote) {
                note += c;
            }
        }
        applyNotes(static_cast<LONG>(p->length));
        AddLineWords(body, words.body);
        for (const auto& line : SplitLines(note)) AddLineWords(line, words.notes);
        ReleaseParagraph(document, p);
    }
    CloseSourceDocument(document, FALSE);
    DestroyRuleContext(context);
    return ok;
}

// ---- Reading through pandoc ------------------------------------------------------------------

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// pandoc's text of a document in the compared form; false and the reason when pandoc fails.
bool ReadWithPandoc(const std::string& hostPath, const std::string& scratchDir, Words& words,
                    std::string& error) {
    const std::string input = scratchDir + "/pandoc-input.rtf";
    const std::string output = scratchDir + "/pandoc-output.txt";
    {
        std::ofstream out(input, std::ios::binary);
        out << PrepareForPandoc(ReadHostFile(hostPath));
    }
    const std::string command = "pandoc -f rtf -t plain --wrap=none " + ShellQuote(input) + " -o " +
                                ShellQuote(output) + " 2>" + ShellQuote(scratchDir + "/pandoc.err");
    if (std::system(command.c_str()) != 0) {
        error = "pandoc failed: " + ReadHostFile(scratchDir + "/pandoc.err");
        return false;
    }
    words = NormalisePandocText(ReadHostFile(output));
    return true;
}

// Reads every .rtf file of a folder both ways; answers one line per document that fails.
std::vector<std::string> CheckFolder(const std::string& folder, std::size_t& count) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    count = files.size();

    std::vector<std::string> failures;
    for (const auto& file : files) {
        qvtest::SandboxDrives sandbox;
        const std::string name = std::filesystem::path(file).filename().string();
        Words ours, theirs;
        std::string error;
        if (!ReadWithReader(file, ours, error)) {
            failures.push_back(name + ": " + error);
            continue;
        }
        // pandoc 2.17 drops the text of nested table cells and reads the writer's \nonesttables
        // fallback in their place, so it cannot judge such a document's text; the document must
        // still read to its end without an error. The reader's nested-table tests cover the cells.
        if (ReadHostFile(file).find("\\nesttableprops") != std::string::npos) continue;
        if (!ReadWithPandoc(file, sandbox.Root(), theirs, error)) {
            failures.push_back(name + ": " + error);
            continue;
        }
        const std::string body = FirstDifference(ours.body, theirs.body);
        if (!body.empty()) failures.push_back(name + ": text differs at " + body);
        const std::string notes = FirstDifference(ours.notes, theirs.notes);
        if (!notes.empty()) failures.push_back(name + ": note text differs at " + notes);
    }
    return failures;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += "\n  " + line;
    return out;
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// ---- Tests -----------------------------------------------------------------------------------

TEST(Corpus, EveryCorpusDocumentReadsToItsEndAndAgreesWithPandoc) {
    std::size_t count = 0;
    const auto failures = CheckFolder(std::string(QV_TEST_DATA_DIR) + "/corpus", count);
    EXPECT_GE(count, 13u) << "the corpus copies are missing from tests/data/corpus";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << count
                                  << " documents fail:" << JoinLines(failures);
}

TEST(Corpus, OutsideWordDocumentsReadToTheirEndAndAgreeWithPandoc) {
    const std::string folder = std::string(QV_SHARED_DIR) + "/corpus/outside/pandoc-tests";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not present";
    std::size_t count = 0;
    const auto failures = CheckFolder(folder, count);
    EXPECT_GT(count, 0u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << count
                                  << " documents fail:" << JoinLines(failures);
}

// The changes made to pandoc's input keep the document's meaning and only work around pandoc.
TEST(CorpusComparison, PandocInputKeepsTheTextAndUnwrapsFields) {
    struct Case {
        const char* rtf;
        const char* prepared;
    } cases[] = {
        {"na\\u239?ve \\u8220\\'93x", "na\\u239 ?ve \\u8220 \\'93x"},
        {"\\u233 e\\uc1\\ul x", "\\u233 e\\uc1\\ul x"},
        {"a\\\\u233?b", "a\\\\u233?b"},
        {"{\\*\\footnote\\ftnalt n}", "{\\footnote\\ftnalt n}"},
        {"{\\*\\footnotes x}", "{\\*\\footnotes x}"},
        {"{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 2}}", "{\\qvnone {\\qvnone 2}}"},
        {"{\\field{\\*\\fldinst ASK x \"Q\"}{\\fldrslt answer}}after", "{\\qvnone }after"},
        {"\\loch\\u945a \\u-3913 ?", "\\loch\\qvnone a \\qvnone ?"},
        {"{\\*\\fldinstx 1}", "{\\*\\fldinstx 1}"},
        {"\\bin3 {}\\u1 x", "\\bin3 {}\\u1 x"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrepareForPandoc(c.rtf), c.prepared) << c.rtf;
}

TEST(CorpusComparison, PandocTextLosesItsTableDrawingNotesAndMarkup) {
    struct Case {
        const char* text;  // UTF-8, as pandoc writes it
        const char* body;
        const char* notes;
    } cases[] = {
        {"  ---- ----\n  A    B\n  C    D\n  ---- ----\n", "A B C D", ""},
        {"+----+-----+\n| a1 | b1  |\n| a2 | b2  |\n+----+-----+\n| c  | d   |\n+----+-----+\n",
         "a1 a2 b1 b2 c d", ""},
        {"A note.[1] Then\n\n[1] Its text.\n\n    More.\n", "A note. Then", "Its text. More."},
        {"-   one\n\n    1.  two\n\niv) three A.B.\n", "one two three A.B.", ""},
        {"\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x98s\xe2\x80\x99 a\xe2\x80\x93"
         "b \xe2\x80\x94 \xe2\x80\xa2x",
         "\"q\" 's' a-b - *x", ""},
        {"caf\xc3\xa9 \xce\xb1\xce\xb2 \xf0\x9f\x98\x80 a\xc2\xa0"
         "b so\xc2\xad"
         "ft",
         "caf\xe9 ?? ? a b soft", ""},
        {"~~gone~~ x^(sup) H\xe2\x82\x82O mc\xc2\xb2", "gone xsup H2O mc2", ""},
        {"A picture:[image] here", "A picture: here", ""},
    };
    for (const auto& c : cases) {
        const Words words = NormalisePandocText(c.text);
        EXPECT_EQ(JoinWords(words.body), c.body) << c.text;
        EXPECT_EQ(JoinWords(words.notes), c.notes) << c.text;
    }
}

TEST(CorpusComparison, FirstDifferenceNamesTheWordWhereListsPart) {
    const std::vector<std::string> a = {"one", "two", "three"};
    EXPECT_EQ(FirstDifference(a, a), "");
    EXPECT_NE(FirstDifference(a, {"one", "two"}).find("word 2 of 3/2"), std::string::npos);
    EXPECT_NE(FirstDifference(a, {"one", "TWO", "three"}).find(">>two"), std::string::npos);
}

}  // namespace
