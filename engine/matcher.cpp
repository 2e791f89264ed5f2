// The pattern matcher: an interpreter of the rule language over one text, with the search loops
// and their prefilters (first character, a membership table for a leading set) and the format-run
// bound of the filtered search. See matcher.h for the contract of each entry point.
#include "engine/matcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/paragraph.h"
#include "engine/source_document.h"

namespace {

using Byte = unsigned char;

bool IsLetter(Byte c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(Byte c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(Byte c) {
    return IsLetter(c) || IsDigit(c);
}
bool IsSpace(Byte c) {
    return c == 32 || (c >= 9 && c <= 13);
}
Byte Fold(Byte c) {
    return (c >= 'a' && c <= 'z') ? Byte(c - 32) : c;
}

// The characters that `^` turns into themselves outside a set.
bool IsQuotable(Byte c) {
    return c != 0 && std::strchr("#()*<>?@[]^{}", c) != nullptr;
}

// A set member that is a plain character followed by `-` and an upper bound is a range; a `-`
// before `]` or the pattern's end is an ordinary member.
bool IsRange(const Byte* m) {
    return m[0] != '^' && m[1] == '-' && m[2] != 0 && m[2] != ']';
}

// The pattern position after the set whose members begin at members (after `[` and `!`); an
// unclosed set ends at the pattern's end.
const Byte* SetEnd(const Byte* m) {
    while (*m && *m != ']') {
        if (*m == '^')
            m += m[1] ? 2 : 1;
        else
            m += IsRange(m) ? 3 : 1;
    }
    return *m ? m + 1 : m;
}

bool MemberAccepts(const Byte* m, Byte c, bool matchCase) {
    if (*m == '^') {
        switch (m[1]) {
            case '9':
                return IsDigit(c);
            case 'z':
                return IsLetter(c);
            case 'w':
                return IsSpace(c);
            case 't':
                return c == 9;
            case 'l':
                return c == 10;
            case 'p':
                return c == 0;
            case 0:
                return false;
            default:
                return c == m[1];
        }
    }
    if (IsRange(m)) {
        if (matchCase) return m[0] <= c && c <= m[2];
        return Fold(m[0]) <= Fold(c) && Fold(c) <= Fold(m[2]);
    }
    return matchCase ? c == m[0] : Fold(c) == Fold(m[0]);
}

// The set test on one character; set points at `[`.
bool SetAccepts(const Byte* set, Byte c, bool matchCase) {
    const Byte* m = set + 1;
    bool negated = *m == '!';
    if (negated) ++m;
    while (*m && *m != ']') {
        if (MemberAccepts(m, c, matchCase)) return !negated;
        if (*m == '^')
            m += m[1] ? 2 : 1;
        else
            m += IsRange(m) ? 3 : 1;
    }
    return negated;
}

const Byte* ItemEnd(const Byte* p) {
    if (*p == '[') return SetEnd(p[1] == '!' ? p + 2 : p + 1);
    if (*p == '^') {
        if (p[1] == 0) return p + 1;
        if (p[1] == 'c') return p[2] ? p + 3 : p + 2;
        return p + 2;
    }
    return p + 1;
}

bool IsItem(Byte c) {
    return c != 0 && c != '(' && c != ')' && c != '@' && c != '{';
}

// Saturating decimal accumulation for repetition counts.
void AddDigit(LONG& value, Byte digit) {
    value = value > 100000000 ? 1000000000 : value * 10 + (digit - '0');
}

// How an item consumes text: one character it accepts; the whole run of characters it accepts
// (at least one for * and #, any number for ^w); or nothing (^b tests, ^c switches the case).
enum class ItemKind { One, Span, Spaces, None };

ItemKind KindOf(const Byte* p) {
    if (*p == '*' || *p == '#') return ItemKind::Span;
    if (*p != '^') return ItemKind::One;
    if (p[1] == 'w') return ItemKind::Spaces;
    if (p[1] == 'b' || p[1] == 'c') return ItemKind::None;
    return ItemKind::One;
}

// Where the run of characters an item accepts ends, remembered per item for one search. The
// attempts of a search reach each item at text positions that never go back (every element moves
// a later start to a later or equal position), so each item's runs are scanned once per search:
// a loop or span that restarted at every candidate no longer costs the rest of the text each
// time, and a search costs time linear in the text times the pattern's length.
class RunCache {
public:
    explicit RunCache(const Byte* pattern) : pattern_(pattern) {}

    // The cached end for the item at p when the run it holds covers position, else -1.
    LONG Find(const Byte* p, LONG position, LONG limit, bool matchCase) {
        if (runs_.empty()) runs_.resize(std::strlen(reinterpret_cast<const char*>(pattern_)) + 1);
        const Run& r = runs_[size_t(p - pattern_)];
        if (r.from < 0 || r.limit != limit || r.matchCase != matchCase || position < r.from ||
            position > r.to)
            return -1;
        return r.to;
    }
    void Store(const Byte* p, LONG from, LONG to, LONG limit, bool matchCase) {
        runs_[size_t(p - pattern_)] = Run{from, to, limit, matchCase};
    }

private:
    struct Run {
        LONG from = -1, to = -1, limit = -1;
        bool matchCase = false;
    };
    const Byte* pattern_;
    std::vector<Run> runs_;
};

class Attempt {
public:
    // nulAt is a position read as the text's end (a NUL) whatever stands there, or -1.
    Attempt(RuleContext* context, const Byte* text, LONG limit, LONG start, bool matchCase,
            RunCache* runs, LONG nulAt = -1)
        : context_(context),
          text_(text),
          limit_(limit),
          pos_(start),
          matchCase_(matchCase),
          runs_(runs),
          nulAt_(nulAt) {}

    bool Run(const Byte* p) {
        const Byte* previous = nullptr;
        LONG pending = -1;
        while (*p) {
            switch (*p) {
                case '(':
                    pending = pos_;
                    ++p;
                    break;
                case ')':
                    if (pending >= 0) Record(pending);
                    pending = -1;
                    ++p;
                    break;
                case '@':
                    // Repeating an item that consumes ends where its run ends.
                    if (previous && KindOf(previous) != ItemKind::None) {
                        pos_ = RunEnd(previous);
                    } else if (previous) {
                        Apply(previous);
                    }
                    previous = nullptr;
                    ++p;
                    break;
                case '{':
                    if (!Repeat(p)) return false;
                    previous = nullptr;
                    break;
                default:
                    if (!Apply(p)) return false;
                    previous = p;
                    p = ItemEnd(p);
                    break;
            }
        }
        return true;
    }

    LONG Position() const { return pos_; }

private:
    // A brace repetition at p; moves p past the repeated item.
    bool Repeat(const Byte*& p) {
        const Byte* q = p + 1;
        LONG low = 0, high = 0;
        bool comma = false, open = false;
        for (; *q && *q != '}'; ++q) {
            if (*q == ',' && !comma) {
                comma = true;
                open = q[1] == '}';
            } else if (IsDigit(*q)) {
                AddDigit(comma ? high : low, *q);
            }
        }
        if (*q != '}') return false;
        ++q;
        if (!comma) high = low;
        if (open) high = 999;
        p = q;
        // Only an item can be repeated; a brace before anything else does nothing.
        if (!IsItem(*q)) return true;
        p = ItemEnd(q);
        // A one-character item takes low characters of its run, then up to high in all.
        if (KindOf(q) == ItemKind::One) {
            const long long run = static_cast<long long>(RunEnd(q)) - pos_;
            if (run < low) return false;
            const long long extra = high > low ? std::min<long long>(high - low, run - low) : 0;
            pos_ = LONG(pos_ + low + extra);
            return true;
        }
        // An item that succeeds without consuming would do the same at every further turn.
        bool still = false;
        for (LONG i = 0; i < low; ++i) {
            LONG before = pos_;
            if (!Apply(q)) return false;
            if (pos_ == before) {
                still = true;
                break;
            }
        }
        for (LONG i = low; !still && i < high; ++i) {
            LONG before = pos_;
            if (!Apply(q) || pos_ == before) break;
        }
        return true;
    }

    bool HasChar(LONG at) const { return at >= 0 && at < limit_; }
    // The character at a position up to the limit: the NUL at the text's end included.
    Byte CharAt(LONG at) const { return at == nulAt_ ? 0 : text_[at]; }

    // Whether the item at p, which consumes one character at a time (or a run of them), takes
    // the character at position at.
    bool Accepts(const Byte* p, LONG at) const {
        switch (*p) {
            case '?':
                return HasChar(at);
            case '*':
                return HasChar(at) && IsAlnum(CharAt(at));
            case '#':
                return HasChar(at) && IsDigit(CharAt(at));
            case '[':
                return HasChar(at) && SetAccepts(p, CharAt(at), matchCase_);
            case '^':
                switch (p[1]) {
                    case '9':
                        return HasChar(at) && IsDigit(CharAt(at));
                    case 'z':
                        return HasChar(at) && IsLetter(CharAt(at));
                    case 'w':
                        return HasChar(at) && IsSpace(CharAt(at));
                    case 't':
                        return HasChar(at) && CharAt(at) == 9;
                    case 'l':
                        return HasChar(at) && CharAt(at) == 10;
                    // The NUL is readable at the limit; past it (after a `^p`) nothing is read.
                    case 'p':
                        return at >= 0 && at <= limit_ && CharAt(at) == 0;
                    default:
                        return IsQuotable(p[1]) && HasChar(at) && CharAt(at) == p[1];
                }
            default:
                return HasChar(at) &&
                       (matchCase_ ? CharAt(at) == *p : Fold(CharAt(at)) == Fold(*p));
        }
    }

    // The first position at or after the current one that the item at p does not accept.
    LONG RunEnd(const Byte* p) {
        LONG end = runs_ ? runs_->Find(p, pos_, limit_, matchCase_) : -1;
        if (end >= 0) return end;
        end = pos_;
        while (Accepts(p, end)) ++end;
        if (runs_) runs_->Store(p, pos_, end, limit_, matchCase_);
        return end;
    }

    // Applies the item at p; on failure the position is unchanged.
    bool Apply(const Byte* p) {
        switch (KindOf(p)) {
            case ItemKind::One:
                if (!Accepts(p, pos_)) return false;
                ++pos_;
                return true;
            case ItemKind::Span:
                if (!Accepts(p, pos_)) return false;
                pos_ = RunEnd(p);
                return true;
            case ItemKind::Spaces:
                pos_ = RunEnd(p);
                return true;
            case ItemKind::None:
                break;
        }
        if (p[1] == 'b') return pos_ == 0;
        if (p[2] == '1') matchCase_ = true;
        if (p[2] == '0') matchCase_ = false;
        return true;
    }

    // The paragraph mark that `^p` counts is not text: a capture ends at the limit at most.
    void Record(LONG start) {
        if (!context_ || context_->captureCount >= kRuleCaptureSlots) return;
        LONG end = pos_ < limit_ ? pos_ : limit_;
        LONG length = end > start ? end - start : 0;
        WORD n = context_->captureCount++;
        context_->captureStart[n] = reinterpret_cast<LPCSTR>(text_ + start);
        context_->captureLength[n] = DWORD(length);
    }

    RuleContext* context_;
    const Byte* text_;
    LONG limit_;
    LONG pos_;
    bool matchCase_;
    RunCache* runs_;
    LONG nulAt_;
};

const Byte* AsBytes(LPCSTR s) {
    return reinterpret_cast<const Byte*>(s);
}

bool IsLeadingCaseSwitch(const Byte* p, Byte digit) {
    return p[0] == '^' && (p[1] == 'c' || p[1] == 'C') && p[2] == digit;
}

struct SearchArgs {
    RuleContext* context;
    const Byte* text;
    LONG length;
    const Byte* pattern;
    LONG start;
    bool wholeWord, extendToWord, matchCase;
    const Paragraph* paragraph;     // with filter: the run bound
    const FormatFilter* filter;     // null for the plain search
    LONG nulAt = -1;                // a position read as a NUL (the end of a cut text), or -1
    FormatRunMemo* memo = nullptr;  // the caller's last format run, or null
};

BOOL Search(const SearchArgs& a, LONG* position, LONG* length) {
    const Byte* pattern = a.pattern;
    bool matchCase = a.matchCase;
    if (!a.filter) {
        if (IsLeadingCaseSwitch(pattern, '0')) {
            matchCase = false;
            pattern += 3;
        }
        if (IsLeadingCaseSwitch(pattern, '1')) {
            matchCase = true;
            pattern += 3;
        }
    }
    // Prefilters: a leading alphanumeric is compared with the 0x20 bit ignored; a leading
    // positive set (plain search only) is tabulated by running the set test on every code.
    bool firstChar = IsAlnum(pattern[0]);
    bool table[256] = {};
    bool useTable = !a.filter && pattern[0] == '[' && pattern[1] != '!' && pattern[1] != '-';
    if (useTable)
        for (int c = 0; c < 256; ++c) table[c] = SetAccepts(pattern, Byte(c), matchCase);

    RunCache runs(pattern);
    WORD savedCount = a.context ? a.context->captureCount : 0;
    LONG runEnd = -1;  // the run computed last covers candidates below runEnd
    for (LONG candidate = a.start < 0 ? 0 : a.start; candidate < a.length; ++candidate) {
        Byte c = a.text[candidate];
        if (firstChar && (c | 0x20) != (pattern[0] | 0x20)) continue;
        if (useTable && !table[c]) continue;
        LONG limit = a.length;
        if (a.filter) {
            if (candidate >= runEnd && a.memo && a.memo->start <= candidate &&
                candidate < a.memo->end) {
                runEnd = a.memo->end;
            } else if (candidate >= runEnd) {
                runEnd = FormatRunEnd(a.paragraph, candidate, a.filter);
                if (a.memo && runEnd > candidate) *a.memo = FormatRunMemo{candidate, runEnd};
            }
            if (runEnd <= candidate) continue;
            limit = runEnd;
        }
        if (a.context) a.context->captureCount = savedCount;
        if (a.wholeWord && !IsWordStart(reinterpret_cast<LPCSTR>(a.text), candidate)) continue;
        Attempt attempt(a.context, a.text, limit, candidate, matchCase, &runs, a.nulAt);
        if (!attempt.Run(pattern)) continue;
        LONG end = attempt.Position();
        if (a.wholeWord && end < a.length && IsAlnum(a.text[end])) continue;
        LONG hitStart = candidate;
        if (a.extendToWord) {
            while (hitStart > 0 && !IsWordStart(reinterpret_cast<LPCSTR>(a.text), hitStart))
                --hitStart;
            while (end < a.length && !IsWordEnd(reinterpret_cast<LPCSTR>(a.text), end)) ++end;
        }
        *position = hitStart;
        *length = end - hitStart;
        return 1;
    }
    if (a.context) a.context->captureCount = savedCount;
    return 0;
}

LONG TextLength(LPCSTR text) {
    return LONG(std::strlen(text));
}

bool CharacterPasses(const Paragraph* paragraph, LONG i, const FormatFilter& filter) {
    // A character without format entries has no flags and no size.
    WORD flags = size_t(i) < paragraph->formats.size() ? paragraph->formats[i] : 0;
    if ((flags & filter.requiredFlags) != filter.requiredFlags) return false;
    if (flags & filter.forbiddenFlags) return false;
    if (!filter.pointSizes) return true;
    if (size_t(i) >= paragraph->pointSizes.size()) return false;
    LONG size = SHORT(paragraph->pointSizes[i]);
    for (const PointSize* s = filter.pointSizes; s; s = s->next)
        if (s->value == size) return true;
    return false;
}

bool NamesEqualNoCase(const char* a, const char* b, size_t n) {
    if (std::strlen(a) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Fold(Byte(a[i])) != Fold(Byte(b[i]))) return false;
    return true;
}

const RuleVariable* FindVariable(const RuleContext* context, const char* name, size_t n) {
    for (const RuleVariable* v = context ? context->variables : nullptr; v; v = v->next)
        if (v->name && NamesEqualNoCase(v->name, name, n)) return v;
    return nullptr;
}

// One pass over the template into out, which holds kMaxExpansion characters: the expansion stops
// as soon as it is full, so a long capture or a variable that grew large costs no more than the
// limit. Answers the length.
size_t Expand(const RuleContext* context, const char* t, char* out) {
    size_t n = 0;
    auto put = [&](const char* s, size_t len) {
        len = std::min(len, kMaxExpansion - n);
        std::memcpy(out + n, s, len);
        n += len;
    };
    while (*t && n < kMaxExpansion) {
        if (*t == '\\') {
            if (!t[1]) break;
            Byte d = Byte(t[1]);
            if (d >= '1' && d <= '9') {
                int k = d - '1';
                if (context && k < context->captureCount && context->captureStart[k])
                    put(context->captureStart[k], context->captureLength[k]);
            } else {
                put(t + 1, 1);
            }
            t += 2;
        } else if (*t == '{' && std::strchr(t, '}')) {
            const char* close = std::strchr(t, '}');
            const RuleVariable* v = FindVariable(context, t + 1, size_t(close - t - 1));
            if (v && v->value) put(v->value, std::strlen(v->value));
            t = close + 1;
        } else {
            put(t, 1);
            ++t;
        }
    }
    return n;
}

}  // namespace

BOOL MatchPatternAt(RuleContext* context, LPCSTR text, LONG length, LPCSTR pattern, LONG start,
                    BOOL matchCase, LONG* matchLength) {
    if (start < 0) return 0;
    RunCache runs(AsBytes(pattern));
    Attempt attempt(context, AsBytes(text), length, start, matchCase != 0, &runs);
    if (!attempt.Run(AsBytes(pattern))) return 0;
    *matchLength = attempt.Position() - start;
    return 1;
}

BOOL FindPattern(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start, BOOL wholeWord,
                 BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length) {
    SearchArgs a{context,        AsBytes(text),     TextLength(text), AsBytes(pattern), start,
                 wholeWord != 0, extendToWord != 0, matchCase != 0,   nullptr,          nullptr};
    return Search(a, position, length);
}

BOOL FindPatternInText(RuleContext* context, LPCSTR text, LPCSTR pattern, LONG start,
                       BOOL wholeWord, BOOL extendToWord, BOOL matchCase, LONG* position,
                       LONG* length) {
    ResetCaptures(context);
    return FindPattern(context, text, pattern, start, wholeWord, extendToWord, matchCase, position,
                       length);
}

BOOL FindPatternWithCaptures(RuleContext* context, WORD captureCount, LPCSTR text, LPCSTR pattern,
                             LONG start, BOOL wholeWord, BOOL extendToWord, BOOL matchCase,
                             LONG* position, LONG* length) {
    context->captureCount = captureCount > kRuleCaptureSlots ? kRuleCaptureSlots : captureCount;
    return FindPattern(context, text, pattern, start, wholeWord, extendToWord, matchCase, position,
                       length);
}

BOOL FindPatternInWindow(RuleContext* context, WORD captureCount, LPCSTR text, LONG length,
                         LPCSTR pattern, LONG start, LONG* position, LONG* hitLength) {
    if (context)
        context->captureCount = captureCount > kRuleCaptureSlots ? kRuleCaptureSlots : captureCount;
    SearchArgs a{context, AsBytes(text), length,  AsBytes(pattern), start, false,
                 false,   false,         nullptr, nullptr,          length};
    return Search(a, position, hitLength);
}

BOOL FindPatternInFormat(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                         BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                         const FormatFilter* filter) {
    return FindPatternInFormat(paragraph, pattern, start, wholeWord, extendToWord, matchCase,
                               position, length, filter, nullptr);
}

BOOL FindPatternInFormat(const Paragraph* paragraph, LPCSTR pattern, LONG start, BOOL wholeWord,
                         BOOL extendToWord, BOOL matchCase, LONG* position, LONG* length,
                         const FormatFilter* filter, FormatRunMemo* memo) {
    RuleContext* context = paragraph->document ? paragraph->document->context : nullptr;
    if (context) ResetCaptures(context);
    bool filtered = filter && !IsEmptyFormatFilter(*filter);
    SearchArgs a{context,
                 AsBytes(paragraph->text.c_str()),
                 LONG(paragraph->length),
                 AsBytes(pattern),
                 start,
                 wholeWord != 0,
                 extendToWord != 0,
                 matchCase != 0,
                 paragraph,
                 filtered ? filter : nullptr,
                 -1,
                 memo};
    return Search(a, position, length);
}

void ResetCaptures(RuleContext* context) {
    context->captureCount = 0;
}

BOOL IsWordStart(LPCSTR text, LONG position) {
    const Byte* t = AsBytes(text);
    if (position <= 0) return 1;
    if (IsAlnum(t[position - 1])) return 0;
    if (t[position - 1] == '-' && position >= 2 && IsAlnum(t[position - 2])) return 0;
    return 1;
}

BOOL IsWordEnd(LPCSTR text, LONG position) {
    const Byte* t = AsBytes(text);
    Byte c = t[position];
    if (IsAlnum(c)) return 0;
    if ((c == '-' || c == '\'') && IsAlnum(t[position + 1])) return 0;
    return 1;
}

LONG FormatRunEnd(const Paragraph* paragraph, LONG position, const FormatFilter* filter) {
    LONG end = LONG(paragraph->length);
    LONG i = position < 0 ? 0 : position;
    if (!filter) return end > i ? end : i;
    while (i < end && CharacterPasses(paragraph, i, *filter)) ++i;
    return i;
}

BOOL ExpandTemplate(RuleContext* context, LPCSTR templateText, LPSTR* expanded) {
    if (!templateText || !std::strpbrk(templateText, "\\{}")) {
        *expanded = const_cast<LPSTR>(templateText);
        return 0;
    }
    char buffer[kMaxExpansion];
    const size_t n = Expand(context, templateText, buffer);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) {
        *expanded = nullptr;
        return 0;
    }
    std::memcpy(out, buffer, n);
    out[n] = 0;
    *expanded = out;
    return 1;
}
