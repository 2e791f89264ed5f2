// rtfdump: reads one RTF document through the engine's reader, the way every later stage sees
// it, and prints one line per paragraph: the style name, a tab, the visible text with pictures,
// objects and notes shown as [pict], [obj] and [note] ... [/note], then a tab and the markers,
// hotword tags, HTML tags, background and frames found in the paragraph's hidden text, in the
// form an author types them (upper-case keywords for the generated ones). With --text only the
// visible text is printed, one paragraph per line, without placeholders. The file is named by
// its host path, which is mapped into the DOS namespace; text is printed as UTF-8. A document
// that cannot be read gives the reader's message on standard error and exit status 1.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"

namespace {

// A name in quotes, each double quote doubled.
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// One visible character for a line of output: line breaks and other control characters print
// as blanks, so that each paragraph stays on one line.
void AppendVisible(std::string& out, char c) {
    const auto b = static_cast<BYTE>(c);
    out += (b < 0x20 && b != '\t') ? ' ' : c;
}

// The paragraph's pictures and note marks walked in position order with one cursor each, so that
// a paragraph with thousands of them costs no more than their number.
class Placeholders {
public:
    explicit Placeholders(const Paragraph& p) : p_(p) {
        for (const Picture& picture : p.pictures) pictures_.push_back(&picture);
        for (const NoteMark& note : p.notes) notes_.push_back(&note);
        auto byPosition = [](const auto* a, const auto* b) { return a->position < b->position; };
        std::stable_sort(pictures_.begin(), pictures_.end(), byPosition);
        std::stable_sort(notes_.begin(), notes_.end(), byPosition);
    }

    // The first picture standing at index (a placeholder character there), or null; indexes are
    // asked in increasing order.
    const Picture* PictureAt(LONG index) {
        while (nextPicture_ < pictures_.size() && pictures_[nextPicture_]->position < index)
            ++nextPicture_;
        if (nextPicture_ < pictures_.size() && pictures_[nextPicture_]->position == index &&
            index < static_cast<LONG>(p_.length) &&
            static_cast<BYTE>(p_.text[static_cast<std::size_t>(index)]) == kPicturePlaceholder)
            return pictures_[nextPicture_];
        return nullptr;
    }

    // Appends the marks of the notes at index (and any passed over); indexes in increasing order.
    void NotesAt(LONG index, std::string& out) {
        for (; nextNote_ < notes_.size() && notes_[nextNote_]->position <= index; ++nextNote_)
            out += notes_[nextNote_]->kind == kNoteEnd ? "[/note]" : "[note]";
    }

private:
    const Paragraph& p_;
    std::vector<const Picture*> pictures_;
    std::vector<const NoteMark*> notes_;
    std::size_t nextPicture_ = 0, nextNote_ = 0;
};

// The visible text with placeholders, in Windows-1252.
std::string DisplayText(const Paragraph& p) {
    std::string out;
    Placeholders placeholders(p);
    for (LONG i = 0; i < static_cast<LONG>(p.length); ++i) {
        placeholders.NotesAt(i, out);
        if (const Picture* picture = placeholders.PictureAt(i)) {
            const bool object = !picture->className.empty() || picture->objectData != nullptr;
            out += object ? "[obj]" : "[pict]";
        } else {
            AppendVisible(out, p.text[static_cast<std::size_t>(i)]);
        }
    }
    placeholders.NotesAt(static_cast<LONG>(p.length), out);
    return out;
}

// The markup found in the paragraph's hidden text, in document order.
std::string DisplayMarks(const Paragraph& p) {
    std::string out;
    auto add = [&out](const std::string& mark) {
        if (!out.empty()) out += ' ';
        out += mark;
    };
    for (auto it = p.markers.rbegin(); it != p.markers.rend(); ++it) {  // kept newest first
        const char* keyword = it->view ? "view" : it->end ? "end" : "start";
        std::string word = it->generated ? AnsiUpperString(keyword) : keyword;
        add("<" + word + " " + Quoted(it->name) + ">");
    }
    for (const auto& h : p.hotwords)
        add(std::string(h.generated ? "<HOTWORD " : "<hotword ") + Quoted(h.id) + ">");
    for (auto it = p.htmlTags.rbegin(); it != p.htmlTags.rend(); ++it)
        add("<html " + Quoted(it->text) + ">");
    if (p.background) add("<bkgd " + Quoted(*p.background) + ">");
    if (p.frames) add("<frames " + *p.frames + ">");
    return out;
}

// The visible text alone.
std::string PlainText(const Paragraph& p) {
    std::string out;
    Placeholders placeholders(p);
    for (LONG i = 0; i < static_cast<LONG>(p.length); ++i)
        if (!placeholders.PictureAt(i)) AppendVisible(out, p.text[static_cast<std::size_t>(i)]);
    return out;
}

int Fail(RuleContext* context, const std::string& what) {
    std::string text = GetRuleErrorText(context, nullptr, 0);
    if (text.empty()) text = "cannot read the document";
    std::fprintf(stderr, "rtfdump: %s: %s\n", what.c_str(), AnsiToUtf8(text).c_str());
    DestroyRuleContext(context);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool textOnly = false;
    std::string hostPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--text") {
            textOnly = true;
        } else if (hostPath.empty() && !arg.empty() && arg[0] != '-') {
            hostPath = arg;
        } else {
            hostPath.clear();
            break;
        }
    }
    if (hostPath.empty()) {
        std::fprintf(stderr, "usage: rtfdump [--text] FILE.rtf\n");
        return 2;
    }

    std::error_code ec;
    const std::string absolute =
        std::filesystem::absolute(hostPath, ec).lexically_normal().string();
    std::string dosPath;
    if (ec || !dosns::ToDos(absolute, dosPath)) {
        std::fprintf(stderr,
                     "rtfdump: %s: the path has no DOS name (no drive maps it, or a name in it "
                     "holds a character DOS names cannot hold, such as \\ : * ?)\n",
                     hostPath.c_str());
        return 1;
    }

    RuleContext* context = CreateRuleContext();
    if (!context) return 1;
    SourceDocument* document = OpenSourceDocument(context, dosPath.c_str(), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!document) return Fail(context, hostPath);

    bool failed = false;
    for (;;) {
        Paragraph* paragraph = nullptr;
        if (!ReadParagraph(document, &paragraph)) {
            failed = true;
            break;
        }
        if (!paragraph) break;
        std::string line;
        if (textOnly) {
            line = PlainText(*paragraph);
        } else {
            line = paragraph->styleName + "\t" + DisplayText(*paragraph);
            const std::string marks = DisplayMarks(*paragraph);
            if (!marks.empty()) line += "\t" + marks;
        }
        std::fputs((AnsiToUtf8(line) + "\n").c_str(), stdout);
        ReleaseParagraph(document, paragraph);
    }
    if (failed) {
        std::fflush(stdout);
        std::string text = GetRuleErrorText(context, nullptr, 0);
        CloseSourceDocument(document, FALSE);
        std::fprintf(stderr, "rtfdump: %s: %s\n", hostPath.c_str(), AnsiToUtf8(text).c_str());
        DestroyRuleContext(context);
        return 1;
    }
    CloseSourceDocument(document, FALSE);
    DestroyRuleContext(context);
    return 0;
}
