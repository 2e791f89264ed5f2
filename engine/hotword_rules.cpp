// Reading and writing hyperlink rule files, and the keyword, list and file helpers shared with the
// structure rule file. Entries of lists and variables are put in front of those read before them,
// so in memory every list holds the reverse of the file order, and writing writes that order out.
#include "engine/hotword_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/context/string_list.h"
#include "platform/kernel/dosfile.h"

namespace {

// Turns rule text into linked lists of definitions and back again. Reading goes from
// ReadHotwordRules through ReadDefinitions and ReadDefinitionDetails to helpers that each take one
// block, all drawing lines from the same RuleFileReader, so a helper has to stop exactly on the
// last line of its block. Writing walks the same structure, gathers the complete text in one
// string and hands it to ReplaceRuleFile, which touches the disk only then. The keyword tables
// serve both directions, so a row added to one is both read and written.
struct FormatKeyword {
    LPCSTR name;  // without brackets
    WORD flag;
};

// In the order the writer writes them.
constexpr FormatKeyword kFormatKeywords[] = {
    {"Bold", 0x0001},          {"Italics", 0x0002},
    {"Underline", 0x0004},     {"DoubleUnderline", 0x0008},
    {"SmallCaps", 0x0020},     {"AllCaps", 0x0040},
    {"StrikeThrough", 0x0080}, {"Superscript", 0x0100},
    {"Subscript", 0x0200},     {"Outline", 0x0400},
    {"Shadow", 0x0800},        {"DottedUnderline", 0x1000},
};

// Unlike the format keywords, the names here include their brackets, because the "Not" forms have
// a table of their own.
struct AlignKeyword {
    LPCSTR name;
    WORD bit;
};

constexpr AlignKeyword kAlignKeywords[] = {
    {"[AlignCentre]", kAlignCentreBit},
    {"[AlignLeft]", kAlignLeftBit},
    {"[AlignRight]", kAlignRightBit},
    {"[AlignJustify]", kAlignJustifyBit},
};

constexpr AlignKeyword kNotAlignKeywords[] = {
    {"[NotAlignCentre]", kAlignCentreBit},
    {"[NotAlignLeft]", kAlignLeftBit},
    {"[NotAlignRight]", kAlignRightBit},
    {"[NotAlignJustify]", kAlignJustifyBit},
};

// Bracketed("Not", "Bold") gives "[NotBold]". The result is a temporary, so callers use its
// c_str() only within the same call expression.
std::string Bracketed(LPCSTR prefix, LPCSTR name) {
    return std::string("[") + prefix + name + "]";
}

// Makes a file that does not exist yet beside path: directory of path, name from stem and a
// number. The name goes to *created; FALSE when no name could be had.
BOOL CreateFileBeside(LPCSTR path, LPCSTR stem, std::string* created, int* handle) {
    // Keeps everything up to the last separator: "C:\RULES\A.QVH" leaves "C:\RULES\", "C:A.QVH"
    // leaves "C:", and a bare "A.QVH" leaves nothing, which means the current directory.
    std::string directory(path);
    std::size_t cut = directory.find_last_of("\\/:");
    directory.erase(cut == std::string::npos ? 0 : cut + 1);
    // Keeps its value between calls and is shared by all stems, so a later call goes on with fresh
    // numbers instead of retrying the ones just used.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 256; ++attempt) {
        // A four-character stem, four hex digits, ".TMP" and the NUL take 13 bytes, as in
        // "~QVR000A.TMP"; a stem longer than seven characters would be cut.
        char name[16];
        std::snprintf(name, sizeof name, "%s%04X.TMP", stem, (counter++) & 0xFFFF);
        std::string candidate = directory + name;
        unsigned error = _dos_creatnew(candidate.c_str(), _A_NORMAL, handle);
        if (error == 0) {
            *created = candidate;
            return TRUE;
        }
        // Error 80 is the DOS code for a file that already exists, the one failure another number
        // can cure. Any other error ends the search at once.
        if (error != 80) return FALSE;
    }
    return FALSE;
}

// A name beside path that names no file now; a later rename onto it fails rather than replaces
// should one appear meanwhile.
BOOL FreeNameBeside(LPCSTR path, LPCSTR stem, std::string* name) {
    // The name is proved free by creating the file and deleting it again, since the rename that
    // follows needs the name unused.
    int handle = -1;
    if (!CreateFileBeside(path, stem, name, &handle)) return FALSE;
    _dos_close(handle);
    return _dos_unlink(name->c_str()) == 0;
}

// Writes in pieces of at most 32768 bytes: 70000 bytes go out as 32768, 32768 and 4464. Empty
// content writes nothing and succeeds.
BOOL WriteAll(int handle, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(content.size() - done, 0x8000));
        unsigned written = 0;
        // A full disk shows up as a successful call that wrote fewer bytes than asked, so the
        // count is tested as well as the error.
        if (_dos_write(handle, content.data() + done, chunk, &written) != 0 || written != chunk)
            return FALSE;
        done += chunk;
    }
    return TRUE;
}

}  // namespace

// The masks are independent: a bit set in both yields both keywords, and a bit without a table row
// writes nothing.
void WriteAlignKeywords(std::string* out, WORD alignMask, WORD notAlignMask) {
    for (const AlignKeyword& keyword : kAlignKeywords)
        if (alignMask & keyword.bit) WriteRuleLine(out, keyword.name);
    for (const AlignKeyword& keyword : kNotAlignKeywords)
        if (notAlignMask & keyword.bit) WriteRuleLine(out, keyword.name);
}

void WriteRuleList(std::string* out, LPCSTR begin, const StringListNode* list, LPCSTR end) {
    if (!list) return;
    WriteRuleLine(out, begin);
    for (; list; list = list->next) WriteRuleLine(out, list->text);
    WriteRuleLine(out, end);
}

// Every variable takes exactly four lines, even with a missing name or value, because
// ReadRuleVariable tells them apart by position.
void WriteRuleVariables(std::string* out, const RuleVariable* variable) {
    for (; variable; variable = variable->next) {
        WriteRuleLine(out, "[Variable]");
        WriteRuleLine(out, variable->name);
        WriteRuleLine(out, variable->value);
        WriteRuleLine(out, "[EndVariable]");
    }
}

// The end keyword is consumed here, so the caller's next read starts after the block. A second
// block of the same kind adds to the list instead of replacing it: A, B and then C in a later
// block give C, B, A.
void ReadRuleList(RuleFileReader* file, LPCSTR end, StringListNode** list) {
    char line[kRuleLineBufferSize];
    while (ReadRuleLine(file, line) && !IsRuleKeyword(line, end))
        *list = PushStringList(*list, line);
}

BOOL ReadFormatKeyword(RuleFileReader* file, LPCSTR line, FormatFilter* filter) {
    if (IsRuleKeyword(line, "[PointSizes]")) {
        // Entries go into a buffer of their own, since line belongs to the caller.
        char entry[kRuleLineBufferSize];
        while (ReadRuleLine(file, entry) && !IsRuleKeyword(entry, "[EndSizes]"))
            filter->pointSizes = PushValue(filter->pointSizes, ParseRuleNumber(entry));
        return TRUE;
    }
    // Both forms of one keyword may appear in a file; the flag is then required and forbidden at
    // once, and the matcher's CharacterPasses accepts no character.
    for (const FormatKeyword& keyword : kFormatKeywords) {
        if (IsRuleKeyword(line, Bracketed("", keyword.name).c_str())) {
            filter->requiredFlags |= keyword.flag;
            return TRUE;
        }
        if (IsRuleKeyword(line, Bracketed("Not", keyword.name).c_str())) {
            filter->forbiddenFlags |= keyword.flag;
            return TRUE;
        }
    }
    return FALSE;
}

void WriteRuleLine(std::string* out, LPCSTR text) {
    // A missing string still has to take up its line: the readers find search patterns, ids and
    // variable values by position, and a dropped line would shift the following ones.
    if (text) out->append(text);
    out->append("\r\n");
}

void WriteFormatFilter(std::string* out, const FormatFilter& filter) {
    if (filter.pointSizes) {
        WriteRuleLine(out, "[PointSizes]");
        for (const PointSize* size = filter.pointSizes; size; size = size->next)
            WriteRuleLine(out, std::to_string(size->value).c_str());
        WriteRuleLine(out, "[EndSizes]");
    }
    for (const FormatKeyword& keyword : kFormatKeywords)
        if (filter.requiredFlags & keyword.flag)
            WriteRuleLine(out, Bracketed("", keyword.name).c_str());
    for (const FormatKeyword& keyword : kFormatKeywords)
        if (filter.forbiddenFlags & keyword.flag)
            WriteRuleLine(out, Bracketed("Not", keyword.name).c_str());
}

// Until the old file is renamed aside, every failure only has the temporary file to remove. After
// that point a failure also has to rename the old file back.
BOOL ReplaceRuleFile(LPCSTR path, const std::string& content) {
    if (!path || !*path) return FALSE;
    unsigned attributes = 0;
    bool exists = _dos_getfileattr(path, &attributes) == 0;
    // Tested before anything is created, because no later step looks at the attributes: a rename
    // could otherwise move a read-only file aside and put the new one in its place.
    if (exists && (attributes & (_A_RDONLY | _A_SUBDIR))) return FALSE;

    // A file rewritten keeps the name it has, whatever the case of the path given.
    std::string target(path);
    // With a wildcard in the path, the directory search could answer with the name of some other
    // file.
    if (exists && !std::strpbrk(path, "*?")) {
        find_t found{};
        // Hidden and system files are found only when asked for. If the search finds nothing,
        // target stays the path as given.
        if (_dos_findfirst(path, _A_NORMAL | _A_HIDDEN | _A_SYSTEM, &found) == 0) {
            std::size_t cut = target.find_last_of("\\/:");
            target.erase(cut == std::string::npos ? 0 : cut + 1);
            // For the path "rules.qvh" and a file stored as "Rules.QVH", the target ends in
            // "Rules.QVH".
            target += found.name;
            _dos_findclose(&found);
        }
    }

    std::string temporary;
    int handle = -1;
    // The new file is made in the target's own directory so that putting it in place is a plain
    // rename on one drive.
    if (!CreateFileBeside(path, "~QVR", &temporary, &handle)) return FALSE;
    BOOL written = WriteAll(handle, content);
    // The data is forced to disk before the old file gives way; after a failed write this is
    // skipped.
    if (written && _dos_commit(handle) != 0) written = FALSE;
    // Runs after a failed write too, so that the handle is released and the temporary file can be
    // deleted.
    if (_dos_close(handle) != 0) written = FALSE;
    if (!written) {
        _dos_unlink(temporary.c_str());
        return FALSE;
    }

    // A rename never replaces a file here: the old one steps aside first and comes back if the
    // new one cannot take its place.
    std::string aside;
    if (exists) {
        // The name has to be found before the rename uses it. When either step fails, the old file
        // is still under its own name and only the temporary one is removed.
        if (!FreeNameBeside(path, "~QVB", &aside) || _dos_rename(path, aside.c_str()) != 0) {
            _dos_unlink(temporary.c_str());
            return FALSE;
        }
    }
    if (_dos_rename(temporary.c_str(), target.c_str()) != 0) {
        // The old file goes back to target, which carries the spelling it had on disk.
        if (exists) _dos_rename(aside.c_str(), target.c_str());
        _dos_unlink(temporary.c_str());
        return FALSE;
    }
    // The new file is already in place, so the answer does not depend on this delete.
    if (exists) _dos_unlink(aside.c_str());
    return TRUE;
}

namespace {

// The blocks inside one definition, from the line after the id line up to "[EndDefinition]".
BOOL ReadDefinitionDetails(RuleFileReader* file, HotwordDefinition* definition) {
    // At the top of each turn line holds a keyword not yet handled, and each branch leaves the
    // reader on the last line of its block, so that the read at the bottom fetches the next
    // keyword. A new branch has to keep to this.
    char line[kRuleLineBufferSize];
    if (!ReadRuleLine(file, line)) return ShowRuleSyntaxError(file, "Expecting definition details");
    while (!IsRuleKeyword(line, "[EndDefinition]")) {
        if (IsRuleKeyword(line, "[Proximity]")) {
            if (!ReadRuleLine(file, line))
                return ShowRuleSyntaxError(file, "Expecting proximity setting details");
            // Stored in 16 bits: a value outside -32768 to 32767 does not survive unchanged.
            definition->proximity = static_cast<SHORT>(ParseRuleNumber(line));
        } else if (IsRuleKeyword(line, "[StyleInclusion]")) {
            ReadRuleList(file, "[EndStyle]", &definition->styleInclusions);
        } else if (IsRuleKeyword(line, "[StyleExclusion]")) {
            ReadRuleList(file, "[EndStyle]", &definition->styleExclusions);
        } else if (IsRuleKeyword(line, "[InclusionRules]")) {
            ReadRuleList(file, "[EndRule]", &definition->inclusionRules);
        } else if (IsRuleKeyword(line, "[ExclusionRules]")) {
            ReadRuleList(file, "[EndRule]", &definition->exclusionRules);
        } else if (IsRuleKeyword(line, "[NearExclusionRules]")) {
            ReadRuleList(file, "[EndRule]", &definition->nearExclusionRules);
        } else if (IsRuleKeyword(line, "[NodeInclusion]")) {
            ReadRuleList(file, "[EndNode]", &definition->nodeInclusions);
        } else if (IsRuleKeyword(line, "[NodeExclusion]")) {
            ReadRuleList(file, "[EndNode]", &definition->nodeExclusions);
        } else if (IsRuleKeyword(line, "[Variable]")) {
            // ReadRuleVariable has already shown its own message, so the failure is passed on
            // without a second one.
            if (!ReadRuleVariable(file, &definition->variables)) return FALSE;
        } else if (IsRuleKeyword(line, "[MatchWhole]")) {
            // The switches have no "off" form: a keyword sets its field, and without it the field
            // keeps the value of a new definition.
            definition->matchWhole = 1;
        } else if (IsRuleKeyword(line, "[MarkWhole]")) {
            definition->markWhole = 1;
        } else if (IsRuleKeyword(line, "[MatchCase]")) {
            definition->matchCase = 1;
        } else if (!ReadAlignKeyword(line, &definition->alignMask, &definition->notAlignMask)) {
            // The answer is not used: a line that no branch recognises is passed over without an
            // error.
            ReadFormatKeyword(file, line, &definition->format);
        }
        // The file ending before "[EndDefinition]" is a syntax error, even when every block so far
        // was complete.
        if (!ReadRuleLine(file, line))
            return ShowRuleSyntaxError(file, "Expecting definition details");
    }
    return TRUE;
}

// Definitions are appended at the tail and so keep the file order, unlike the lists inside them.
// Each is linked in before it is filled, so that after a failure the caller can free the half-read
// one through *head.
BOOL ReadDefinitions(RuleFileReader* file, HotwordDefinition** head) {
    HotwordDefinition* tail = nullptr;
    char line[kRuleLineBufferSize];
    while (ReadRuleLine(file, line)) {
        // Whatever stands between definitions is skipped, including the blank line the writer puts
        // after each.
        if (!IsRuleKeyword(line, "[Definition]")) continue;
        HotwordDefinition* definition = NewHotwordDefinition();
        if (!definition) return FALSE;
        (tail ? tail->next : *head) = definition;
        tail = definition;
        if (!ReadRuleLine(file, line))
            return ShowRuleSyntaxError(file, "Expecting markup string for definition");
        definition->searchPattern = CopyRuleString(line);
        if (!ReadRuleLine(file, line))
            return ShowRuleSyntaxError(file, "Expecting hotword id for definition");
        // An empty id line leaves idTemplate as it is in a new definition.
        if (*line) definition->idTemplate = CopyRuleString(line);
        if (!ReadDefinitionDetails(file, definition)) return FALSE;
    }
    return TRUE;
}

}  // namespace

// Bits are added to the masks, so several alignment keywords in one definition accumulate.
BOOL ReadAlignKeyword(LPCSTR line, WORD* alignMask, WORD* notAlignMask) {
    for (const AlignKeyword& keyword : kAlignKeywords) {
        if (IsRuleKeyword(line, keyword.name)) {
            *alignMask |= keyword.bit;
            return TRUE;
        }
    }
    for (const AlignKeyword& keyword : kNotAlignKeywords) {
        if (IsRuleKeyword(line, keyword.name)) {
            *notAlignMask |= keyword.bit;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL ReadRuleVariable(RuleFileReader* file, RuleVariable** variables) {
    // Name and value need separate buffers because nothing is added to the list until
    // "[EndVariable]" has been seen; an incomplete variable leaves *variables as it was.
    char name[kRuleLineBufferSize];
    char value[kRuleLineBufferSize];
    char end[kRuleLineBufferSize];
    if (!ReadRuleLine(file, name)) return ShowRuleSyntaxError(file, "Expecting variable name");
    if (!ReadRuleLine(file, value)) return ShowRuleSyntaxError(file, "Expecting variable value");
    if (!ReadRuleLine(file, end) || !IsRuleKeyword(end, "[EndVariable]"))
        return ShowRuleSyntaxError(file, "Expecting variable end");
    *variables = PushRuleVariable(*variables, name, value);
    return TRUE;
}

// The result is all or nothing: one syntax error discards the definitions read before it. On
// success the caller owns the list and gives it back to FreeHotwordRules.
BOOL ReadHotwordRules(RuleContext* context, LPCSTR path, HotwordDefinition** definitions) {
    *definitions = nullptr;
    RuleFileReader file;
    HotwordDefinition* head = nullptr;
    // When the file cannot be opened, the definitions are not read and head is still null at the
    // cleanup.
    if (!OpenRuleFile(path, &file) || !ReadDefinitions(&file, &head)) {
        FreeAllHotwordDefinitions(head);
        SetRuleError(context, kRuleErrorCode, "Unable to read hotword rules");
        return FALSE;
    }
    *definitions = head;
    return TRUE;
}

// The order of the pieces is free except for the pattern and the id, which must directly follow
// "[Definition]". A null list produces an empty file.
BOOL WriteHotwordRules(RuleContext*, LPCSTR path, const HotwordDefinition* definitions) {
    std::string out;
    for (const HotwordDefinition* d = definitions; d; d = d->next) {
        WriteRuleLine(&out, "[Definition]");
        WriteRuleLine(&out, d->searchPattern);
        WriteRuleLine(&out, d->idTemplate);
        if (d->proximity != 0) {
            WriteRuleLine(&out, "[Proximity]");
            WriteRuleLine(&out, std::to_string(d->proximity).c_str());
        }
        WriteRuleList(&out, "[StyleInclusion]", d->styleInclusions, "[EndStyle]");
        WriteRuleList(&out, "[StyleExclusion]", d->styleExclusions, "[EndStyle]");
        WriteRuleList(&out, "[InclusionRules]", d->inclusionRules, "[EndRule]");
        WriteRuleList(&out, "[ExclusionRules]", d->exclusionRules, "[EndRule]");
        WriteRuleList(&out, "[NearExclusionRules]", d->nearExclusionRules, "[EndRule]");
        WriteRuleList(&out, "[NodeInclusion]", d->nodeInclusions, "[EndNode]");
        WriteRuleList(&out, "[NodeExclusion]", d->nodeExclusions, "[EndNode]");
        WriteFormatFilter(&out, d->format);
        WriteRuleVariables(&out, d->variables);
        if (d->matchWhole) WriteRuleLine(&out, "[MatchWhole]");
        if (d->markWhole) WriteRuleLine(&out, "[MarkWhole]");
        if (d->matchCase) WriteRuleLine(&out, "[MatchCase]");
        WriteAlignKeywords(&out, d->alignMask, d->notAlignMask);
        WriteRuleLine(&out, "[EndDefinition]");
        WriteRuleLine(&out, "");
    }
    return ReplaceRuleFile(path, out);
}

void FreeHotwordRules(RuleContext*, HotwordDefinition* definitions) {
    FreeAllHotwordDefinitions(definitions);
}
