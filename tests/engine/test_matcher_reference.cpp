// A differential test of the pattern matcher: a small reference matcher written straight from
// the element rules (the pattern parsed into tokens first, every candidate tried, the format run
// computed afresh at each one, every repetition stepped one item at a time, no prefilters and no
// caches) is run beside the real one on random patterns, texts, format runs and switches from a
// fixed seed, and every result and capture must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"

namespace {

using Byte = unsigned char;
// Only the ASCII letters count, whatever the locale. A byte such as \xE9 is neither a letter nor a
// word character, and Up leaves it alone.
bool Letter(Byte c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool Digit(Byte c) {
    return c >= '0' && c <= '9';
}
bool Alnum(Byte c) {
    return Letter(c) || Digit(c);
}
bool Space(Byte c) {
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}
Byte Up(Byte c) {
    return c >= 'a' && c <= 'z' ? Byte(c - 32) : c;
}

// One entry between the brackets of a set. An escaped character is Exact and ignores the case
// setting, while a Plain one or a Range folds case unless matching is case-sensitive.
struct Member {
    enum Kind { Class, Exact, Plain, Range } kind = Plain;
    Byte a = 0, b = 0;  // Class: the class letter; Exact/Plain: the char; Range: the ends
};

// One element of a parsed pattern. Malformed input gets kinds of its own, Bad and BadBrace, which
// fail only when the match reaches them; captures recorded before that point are therefore kept,
// as in the real matcher.
struct Token {
    enum Kind {
        Open,
        Close,
        At,
        Brace,
        BadBrace,
        Any,
        Alnums,
        Digits,
        Class,
        CaseSwitch,
        Exact,
        Bad,
        Set,
        Literal
    } kind = Literal;
    Byte c = 0;  // Class: 9 z w t l p b; CaseSwitch: its argument; Exact/Literal: the char
    bool negated = false;
    std::vector<Member> members;
    // The repeat bounds of a Brace. A high below the low adds no repetitions, so "{2,1}" acts like
    // "{2}".
    long low = 0, high = 0;
    // Tells whether a brace may repeat this token. Case switches and Bad tokens count as items;
    // groups, `@` and other braces don't.
    bool IsItem() const {
        return kind != Open && kind != Close && kind != At && kind != Brace && kind != BadBrace;
    }
};

// Turns any string into tokens without ever rejecting it. Each branch moves i forward by at least
// one, so the loop ends on malformed patterns too.
std::vector<Token> Parse(const std::string& p) {
    std::vector<Token> out;
    size_t i = 0, n = p.size();
    // Reading past the end gives 0, which lets the escapes and ranges below look one or two
    // characters ahead without bounds checks.
    auto at = [&](size_t k) -> Byte { return k < n ? Byte(p[k]) : 0; };
    while (i < n) {
        Byte c = at(i);
        Token t;
        t.c = c;
        if (c == '(') {
            t.kind = Token::Open;
            ++i;
        } else if (c == ')') {
            t.kind = Token::Close;
            ++i;
        } else if (c == '@') {
            t.kind = Token::At;
            ++i;
        } else if (c == '?') {
            t.kind = Token::Any;
            ++i;
        } else if (c == '*') {
            t.kind = Token::Alnums;
            ++i;
        } else if (c == '#') {
            t.kind = Token::Digits;
            ++i;
        } else if (c == '{') {
            // The first closing brace ends the count, whatever stands before it.
            size_t close = p.find('}', i);
            if (close == std::string::npos) {
                t.kind = Token::BadBrace;
                // A brace without its partner swallows the rest of the pattern.
                i = n;
            } else {
                t.kind = Token::Brace;
                std::string inside = p.substr(i + 1, close - i - 1);
                size_t comma = inside.find(',');
                // Characters other than digits are skipped, so " 3 " reads as 3 and "x" as 0. A
                // value above 100,000,000 becomes 1,000,000,000 on the next digit and stays there,
                // which keeps long digit strings from overflowing.
                auto number = [](const std::string& s) {
                    long v = 0;
                    for (char d : s)
                        if (Digit(Byte(d))) v = v > 100000000 ? 1000000000 : v * 10 + (d - '0');
                    return v;
                };
                t.low = number(inside.substr(0, comma));
                // "{2}" gives 2 to 2, "{2,}" gives 2 to 999, "{,3}" gives 0 to 3, and "{2,x}"
                // gives 2 to 0, which amounts to exactly 2.
                if (comma == std::string::npos)
                    t.high = t.low;
                else if (comma + 1 == inside.size())
                    t.high = 999;
                else
                    t.high = number(inside.substr(comma + 1));
                i = close + 1;
            }
        } else if (c == '^') {
            Byte e = at(i + 1);
            // This must come before the strchr calls: strchr also finds the terminator, so a 0
            // would pass as a class letter.
            if (e == 0) {
                t.kind = Token::Bad;
                i += 1;
            } else if (e == 'c') {
                t.kind = Token::CaseSwitch;
                t.c = at(i + 2);
                // The argument is consumed whatever it is, so "^cxa" is a switch without effect
                // followed by "a". If the pattern ends after "^c", only two characters are
                // skipped.
                i += at(i + 2) ? 3 : 2;
            } else if (std::strchr("9zwtlpb", e)) {
                t.kind = Token::Class;
                t.c = e;
                i += 2;
            } else if (std::strchr("#()*<>?@[]^{}", e)) {
                t.kind = Token::Exact;
                t.c = e;
                i += 2;
            } else {
                t.kind = Token::Bad;
                i += 2;
            }
        } else if (c == '[') {
            t.kind = Token::Set;
            ++i;
            if (at(i) == '!') {
                t.negated = true;
                ++i;
            }
            // The end of the pattern closes a set too, so "[abc" works like "[abc]".
            while (i < n && at(i) != ']') {
                Member m;
                m.a = at(i);
                if (at(i) == '^') {
                    Byte e = at(i + 1);
                    // A caret as the last character of an unclosed set adds no member.
                    if (e == 0) {
                        ++i;
                        break;
                    }
                    // The letter b is missing from this list, so inside a set "^b" means the
                    // character b and not the paragraph start.
                    m.kind = std::strchr("9zwtlp", e) ? Member::Class : Member::Exact;
                    m.a = e;
                    i += 2;
                } else if (at(i + 1) == '-' && at(i + 2) != 0 && at(i + 2) != ']') {
                    // A hyphen makes a range only when a character other than `]` follows it.
                    // "[a-]" therefore holds "a" and "-". The end of the range is taken as it
                    // stands, even if it is a caret.
                    m.kind = Member::Range;
                    m.b = at(i + 2);
                    i += 3;
                } else {
                    ++i;
                }
                t.members.push_back(m);
            }
            if (i < n) ++i;  // the `]`
        } else {
            // Whatever is left is a literal, including a `}` or `]` outside its construct.
            ++i;
        }
        out.push_back(t);
    }
    return out;
}

// Offsets and lengths in the order the groups were closed. There are ten slots, as in the rule
// context, and later groups are matched but not recorded.
struct Captures {
    int count = 0;
    std::vector<std::pair<long, long>> spans = std::vector<std::pair<long, long>>(10);
};

// The state of one attempt at one position. Run changes pos and cs, so each attempt needs a fresh
// object. The text must be NUL-terminated, because `^p` may read the byte at limit.
struct Ref {
    const Byte* text;
    long limit;
    long pos;
    bool cs;
    Captures* caps;

    bool In(const Member& m, Byte c) const {
        switch (m.kind) {
            case Member::Class:
                if (m.a == '9') return Digit(c);
                if (m.a == 'z') return Letter(c);
                if (m.a == 'w') return Space(c);
                if (m.a == 't') return c == 9;
                if (m.a == 'l') return c == 10;
                // What remains is p, which asks for a NUL. The random texts contain none, so
                // "[^p]" finds nothing in them.
                return c == 0;
            case Member::Exact:
                return c == m.a;
            case Member::Plain:
                return cs ? c == m.a : Up(c) == Up(m.a);
            case Member::Range:
                // Both ends are folded along with the character. "[A-z]" thus shrinks to A to Z
                // and misses "_", which lies between the two alphabets and is included when case
                // matters.
                return cs ? (m.a <= c && c <= m.b) : (Up(m.a) <= Up(c) && Up(c) <= Up(m.b));
        }
        return false;
    }
    bool One(bool ok) {
        if (ok) ++pos;
        return ok;
    }
    // Tries one item at pos. On success pos moves past what was matched, possibly by nothing; on
    // failure it stays where it was, which lets the loops in Run simply stop there.
    bool Item(const Token& t) {
        // pos can lie beyond limit, after a matched `^p` or when an anchored match starts there,
        // so each read is guarded.
        bool has = pos >= 0 && pos < limit;
        Byte c = has ? text[pos] : 0;
        switch (t.kind) {
            case Token::Any:
                return One(has);
            case Token::Alnums:
            case Token::Digits: {
                auto ok = [&](Byte x) { return t.kind == Token::Alnums ? Alnum(x) : Digit(x); };
                long p = pos;
                while (p < limit && p >= 0 && ok(text[p])) ++p;
                // A span takes all it can and needs at least one character. `^w` below differs in
                // that it also succeeds on none.
                if (p == pos) return false;
                pos = p;
                return true;
            }
            case Token::Class:
                switch (t.c) {
                    case '9':
                        return One(has && Digit(c));
                    case 'z':
                        return One(has && Letter(c));
                    case 't':
                        return One(has && c == 9);
                    case 'l':
                        return One(has && c == 10);
                    case 'w':
                        while (pos >= 0 && pos < limit && Space(text[pos])) ++pos;
                        return true;
                    case 'p':
                        // At pos == limit this reads the byte just behind the usable text and
                        // succeeds only on the real terminator, so a shortened limit or the end of
                        // a format run doesn't count. pos then becomes limit + 1, which makes a
                        // second `^p` fail.
                        return One(pos >= 0 && pos <= limit && text[pos] == 0);
                    default:
                        return pos == 0;  // b
                }
            case Token::CaseSwitch:
                // The setting holds for the rest of this attempt, and arguments other than 0 and 1
                // leave it alone.
                if (t.c == '1') cs = true;
                if (t.c == '0') cs = false;
                return true;
            case Token::Exact:
                return One(has && c == t.c);
            case Token::Bad:
                return false;
            case Token::Set: {
                // A negated set still needs a character, so "[!a]" fails at the end of the text.
                if (!has) return false;
                bool any = false;
                for (const Member& m : t.members)
                    if (In(m, c)) {
                        any = true;
                        break;
                    }
                return One(any != t.negated);
            }
            case Token::Literal:
                return One(has && (cs ? c == t.c : Up(c) == Up(t.c)));
            default:
                return false;
        }
    }
    // One pass from left to right without backtracking: an item never gives back what it took.
    // This is why "*s" fails on "cats", where "*" has already taken the "s".
    bool Run(const std::vector<Token>& tokens) {
        const Token* previous = nullptr;
        long pending = -1;
        for (size_t k = 0; k < tokens.size(); ++k) {
            const Token& t = tokens[k];
            if (t.kind == Token::Open) {
                pending = pos;
                continue;
            }
            if (t.kind == Token::Close) {
                // The length is cut at limit so that a matched `^p` stays out: "(end^p)" in "the
                // end" gives min(8, 7) - 4 = 3. A group opened after the mark would come out at -1
                // and becomes 0.
                if (pending >= 0 && caps->count < 10)
                    caps->spans[caps->count++] = {pending,
                                                  std::max(0L, std::min(pos, limit) - pending)};
                pending = -1;
                continue;
            }
            if (t.kind == Token::At) {
                // The item has already matched once, so `@` means one or more. Groups don't clear
                // previous, so "(a)@" repeats the "a". The loop also stops when nothing was
                // consumed; otherwise "^w@" would never end.
                if (previous)
                    while (true) {
                        long b = pos;
                        if (!Item(*previous) || pos == b) break;
                    }
                // Cleared so that a second `@` in a row, or one at the start of a pattern, does
                // nothing.
                previous = nullptr;
                continue;
            }
            if (t.kind == Token::BadBrace) return false;
            if (t.kind == Token::Brace) {
                previous = nullptr;
                // A brace at the end of the pattern, or before a group or another brace, has
                // nothing to repeat and is ignored.
                if (k + 1 >= tokens.size() || !tokens[k + 1].IsItem()) continue;
                // The item is taken here and previous stays null, so in "{2}a@" the `@` has no
                // effect.
                const Token& item = tokens[++k];
                long done = 0;
                bool stuck = false;
                for (; done < t.low; ++done) {
                    long b = pos;
                    if (!Item(item)) return false;
                    // An item that succeeds without moving would do so for ever, so the required
                    // count is treated as met. "{99999999999}^w" thus ends after its first empty
                    // pass.
                    if (pos == b) {
                        stuck = true;
                        break;
                    }
                }
                // Further repetitions are optional: a failure ends them but not the match.
                for (long extra = t.low; !stuck && extra < t.high; ++extra) {
                    long b = pos;
                    if (!Item(item) || pos == b) break;
                }
                continue;
            }
            if (!Item(t)) return false;
            previous = &t;
        }
        return true;
    }
};

// The start of the text is a word start, whatever stands there. A hyphen joins the word only if a
// letter or digit precedes it, and p >= 2 keeps that look-back inside the text.
bool RefWordStart(const Byte* t, long p) {
    if (p <= 0) return true;
    if (Alnum(t[p - 1])) return false;
    return !(t[p - 1] == '-' && p >= 2 && Alnum(t[p - 2]));
}
// May be asked at the text's end, where t[p] is the terminator. The second read happens only after
// a hyphen or apostrophe, so it never goes past the terminator.
bool RefWordEnd(const Byte* t, long p) {
    if (Alnum(t[p])) return false;
    return !((t[p] == '-' || t[p] == '\'') && Alnum(t[p + 1]));
}

struct Hit {
    bool found;
    long position, length;
    Captures caps;
};

// All required flags must be set, no forbidden one may be, and the size must be in the list unless
// the list is null. The SHORT cast makes a stored 0xFFFF equal to -1.
bool Passes(const Paragraph& par, long i, const FormatFilter& f) {
    WORD flags = par.formats[i];
    if ((flags & f.requiredFlags) != f.requiredFlags || (flags & f.forbiddenFlags)) return false;
    if (!f.pointSizes) return true;
    for (const PointSize* s = f.pointSizes; s; s = s->next)
        if (s->value == long(SHORT(par.pointSizes[i]))) return true;
    return false;
}

Hit RefSearch(const std::string& text, std::string pattern, long start, bool whole, bool extend,
              bool cs, const Paragraph* par, const FormatFilter* filter, int initialCount) {
    const Byte* t = reinterpret_cast<const Byte*>(text.c_str());
    long len = long(text.size());
    if (!filter) {
        // Without a filter, one leading "0" switch and then one "1" switch are removed here, with
        // either a small or a capital C. Elsewhere only the small c is a switch, and "^C1" becomes
        // a Bad token that fails.
        auto lead = [&](char d) {
            return pattern.size() >= 3 && pattern[0] == '^' &&
                   (pattern[1] == 'c' || pattern[1] == 'C') && pattern[2] == d;
        };
        if (lead('0')) {
            cs = false;
            pattern.erase(0, 3);
        }
        if (lead('1')) {
            cs = true;
            pattern.erase(0, 3);
        }
    }
    std::vector<Token> tokens = Parse(pattern);
    // The text length itself is no candidate, so an empty text has no hits, even for an empty
    // pattern.
    for (long cand = std::max(0L, start); cand < len; ++cand) {
        long limit = len;
        if (filter) {
            // The run is measured again for each candidate, which is slow but leaves no remembered
            // state that could be wrong. An empty run means that the candidate itself fails the
            // filter.
            limit = cand;
            while (limit < len && Passes(*par, limit, *filter)) ++limit;
            if (limit == cand) continue;
        }
        if (whole && !RefWordStart(t, cand)) continue;
        // Fresh captures for each candidate, so nothing recorded by a failed attempt reaches the
        // result.
        Captures caps;
        caps.count = initialCount;
        Ref r{t, limit, cand, cs, &caps};
        if (!r.Run(tokens)) continue;
        long end = r.pos;
        // Only a letter or digit directly after the hit rules it out, so "x" counts as whole in
        // "x-ray"; widening below uses the stricter word end. The check of end against len covers
        // hits that include the terminator.
        if (whole && end < len && Alnum(t[end])) continue;
        long s = cand;
        // Widening looks at the whole text and may leave the format run on both sides.
        if (extend) {
            while (s > 0 && !RefWordStart(t, s)) --s;
            while (end < len && !RefWordEnd(t, end)) ++end;
        }
        return {true, s, end - s, caps};
    }
    Captures none;
    none.count = initialCount;
    return {false, 0, 0, none};
}

// Broken pieces are included on purpose, and neighbours may join into new elements: "^" followed
// by "b" becomes "^b", and "[" takes in whatever follows it.
const char* const kFragments[] = {
    "?",     "*",     "#",     "^9",   "^z",    "^w", "^t", "^l",    "^p",    "^b",
    "^c1",   "^c0",   "^cx",   "^C1",  "^(",    "^]", "^q", "(",     ")",     "@",
    "{2}",   "{1,}",  "{0,2}", "{,3}", "{2,1}", "{",  "}",  "[a-c]", "[!ab]", "[^9x]",
    "[!^w]", "[A-z]", "[a-]",  "[]",   "[!]",   "[^", "[",  "a",     "b",     "A",
    "B",     "x",     "1",     "-",    " ",     "'",  "<",  "\xE9",  "^",
};
// Letters of both cases appear often so that short patterns hit, beside the characters with rules
// of their own: hyphen, apostrophe, white space and a byte outside ASCII.
const char kAlphabet[] = "aabbAB1x -'\t\n<\xE9";

std::string RandomPattern(std::mt19937& rng) {
    std::string p;
    int n = int(rng() % 6);
    for (int i = 0; i < n; ++i) p += kFragments[rng() % (sizeof kFragments / sizeof *kFragments)];
    return p;
}
std::string RandomText(std::mt19937& rng) {
    std::string s;
    int n = int(rng() % 12);
    // The size is reduced by one so that the array's terminator is never drawn.
    for (int i = 0; i < n; ++i) s += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    return s;
}

std::string Describe(const std::string& pattern, const std::string& text, int flags) {
    return "pattern \"" + pattern + "\" text \"" + text + "\" flags " + std::to_string(flags);
}

// Pointers are turned into offsets by subtracting text, so text must be the very buffer that was
// searched. The ASSERT leaves only this helper; callers that loop check HasFatalFailure.
void ExpectSameCaptures(const RuleContext* c, const Captures& caps, const char* text) {
    ASSERT_EQ(c->captureCount, caps.count);
    for (int k = 0; k < caps.count; ++k) {
        EXPECT_EQ(c->captureStart[k] - text, caps.spans[k].first) << "capture " << k;
        EXPECT_EQ(c->captureLength[k], caps.spans[k].second) << "capture " << k;
    }
}

// The plain search from start with the switches of flags (1 whole word, 2 extend, 4 case) finds
// what the reference finds, with the same captures.
void ExpectSameSearch(RuleContext* context, const std::string& text, const std::string& pattern,
                      long start, int flags) {
    // The reference runs on the same string object, so its offsets and the matcher's pointers
    // refer to the same text.
    Hit want =
        RefSearch(text, pattern, start, flags & 1, flags & 2, flags & 4, nullptr, nullptr, 0);
    LONG position = -1, length = -1;
    BOOL found = FindPatternInText(context, text.c_str(), pattern.c_str(), start, flags & 1,
                                   flags & 2, flags & 4, &position, &length);
    // Converted to bool because only zero or non-zero matters. After a miss the position, length
    // and captures are not compared.
    ASSERT_EQ(bool(found), want.found);
    if (found) {
        ASSERT_EQ(position, want.position);
        ASSERT_EQ(length, want.length);
        ExpectSameCaptures(context, want.caps, text.c_str());
    }
}

TEST(MatcherReference, SearchAgreesOnRandomPatterns) {
    // The generator's output for a seed is fixed by the C++ standard, and plain remainders are
    // used instead of the library's distributions, which may differ between implementations. A
    // failing round can thus be repeated anywhere.
    std::mt19937 rng(20241);
    RuleContext* context = CreateRuleContext();
    for (int round = 0; round < 30000; ++round) {
        std::string pattern = RandomPattern(rng), text = RandomText(rng);
        int flags = int(rng() % 8);
        // The start may lie beyond a very short text, where both sides must report a miss.
        long start = long(rng() % 3);
        SCOPED_TRACE(Describe(pattern, text, flags) + " from " + std::to_string(start));
        ExpectSameSearch(context, text, pattern, start, flags);
        // Stops at the first disagreement, and leaves the loop rather than the test so that the
        // context is still destroyed.
        if (HasFatalFailure()) break;
    }
    DestroyRuleContext(context);
}

// Longer texts of few letters and patterns of loops, spans and repetitions: the runs the matcher
// remembers within a search are met again and again, at every candidate.
TEST(MatcherReference, SearchAgreesOnLongRepetitiveTexts) {
    static const char* const kLoopy[] = {
        "?@", "a@", "*", "#", "^w", "[ab]@", "{2,}a", "{3}?",  "{1,4}[!b]", "a",
        "b",  " ",  "(", ")", "^p", "{0,}b", "^9@",   "{,2}*", "^c1",       "A@"};
    std::mt19937 rng(5150);
    RuleContext* context = CreateRuleContext();
    for (int round = 0; round < 6000; ++round) {
        std::string pattern;
        for (int i = 0, n = 1 + int(rng() % 5); i < n; ++i)
            pattern += kLoopy[rng() % (sizeof kLoopy / sizeof *kLoopy)];
        std::string text;
        // Half of the eight characters are "a", which produces the long runs wanted here.
        for (int i = 0, n = int(rng() % 90); i < n; ++i) text += "aaaabA 1"[rng() % 8];
        int flags = int(rng() % 8);
        long start = long(rng() % 4);
        SCOPED_TRACE(Describe(pattern, text, flags) + " from " + std::to_string(start));
        ExpectSameSearch(context, text, pattern, start, flags);
        if (HasFatalFailure()) break;
    }
    DestroyRuleContext(context);
}

TEST(MatcherReference, AnchoredMatchAgreesOnRandomPatterns) {
    std::mt19937 rng(777);
    RuleContext* context = CreateRuleContext();
    for (int round = 0; round < 20000; ++round) {
        std::string pattern = RandomPattern(rng), text = RandomText(rng);
        // Half the time the limit stops one short of the text, which checks that `^p` asks for the
        // real terminator.
        long limit = long(text.size()) - long(rng() % 2);
        if (limit < 0) limit = 0;
        // Goes up to one past the terminator's position, where nothing may be read and only
        // patterns that consume nothing can match.
        long start = long(rng() % (text.size() + 2));
        bool cs = rng() % 2;
        SCOPED_TRACE(Describe(pattern, text, cs) + " at " + std::to_string(start) + " limit " +
                     std::to_string(limit));
        Captures caps;
        Ref r{reinterpret_cast<const Byte*>(text.c_str()), limit, start, cs, &caps};
        bool want = r.Run(Parse(pattern));
        // The anchored match adds to the count it finds, so the count has to be cleared for each
        // round.
        context->captureCount = 0;
        LONG length = -1;
        BOOL found =
            MatchPatternAt(context, text.c_str(), limit, pattern.c_str(), start, cs, &length);
        ASSERT_EQ(bool(found), want);
        if (found) {
            ASSERT_EQ(length, r.pos - start);
        }
        // Compared after failures too, because both sides keep what they captured before the
        // pattern failed.
        ExpectSameCaptures(context, caps, text.c_str());
    }
    DestroyRuleContext(context);
}

TEST(MatcherReference, FilteredSearchAgreesOnRandomRuns) {
    std::mt19937 rng(4242);
    RuleContext* context = CreateRuleContext();
    SourceDocument document;
    document.context = context;
    const WORD kFormats[] = {0, CharacterFormat::Bold, CharacterFormat::Italic,
                             CharacterFormat::Bold | CharacterFormat::Italic};
    const WORD kSizes[] = {20, 24, 0xFFFF};
    // The lists stand for any size, only -1, and 20 or -1. Size 24 appears in the texts but is in
    // no list, so it always breaks a run when a list is given.
    PointSize minusOne{nullptr, -1}, twenty{&minusOne, 20};
    PointSize* const kSizeLists[] = {nullptr, &minusOne, &twenty};
    for (int round = 0; round < 20000; ++round) {
        Paragraph paragraph;
        paragraph.document = &document;
        paragraph.text = RandomText(rng);
        paragraph.length = DWORD(paragraph.text.size());
        for (size_t i = 0; i < paragraph.text.size(); ++i) {
            // Long runs are likelier than alternation, so that the run bound is exercised.
            WORD f = i && rng() % 4 ? paragraph.formats.back() : kFormats[rng() % 4];
            paragraph.formats.push_back(f);
            // Sizes are drawn anew for each character, so filters with a size list meet many short
            // runs, while flags alone give longer ones.
            paragraph.pointSizes.push_back(kSizes[rng() % 3]);
        }
        FormatFilter filter{kSizeLists[rng() % 3], kFormats[rng() % 4],
                            WORD(rng() % 2 ? 0 : CharacterFormat::Italic)};
        // A flag both required and forbidden would let no character through, and the round would
        // test nothing.
        if (filter.requiredFlags & filter.forbiddenFlags) filter.forbiddenFlags = 0;
        std::string pattern = RandomPattern(rng);
        int flags = int(rng() % 8);
        SCOPED_TRACE(Describe(pattern, paragraph.text, flags));
        bool empty = IsEmptyFormatFilter(filter);
        // An empty filter counts as none, which also decides whether leading case switches are
        // removed. The reference therefore gets a null pointer in that case.
        Hit want = RefSearch(paragraph.text, pattern, 0, flags & 1, flags & 2, flags & 4,
                             &paragraph, empty ? nullptr : &filter, 0);
        LONG position = -1, length = -1;
        // A leftover count that the search has to clear: the reference starts at 0, so captures
        // added behind these seven would not agree.
        context->captureCount = 7;
        BOOL found = FindPatternInFormat(&paragraph, pattern.c_str(), 0, flags & 1, flags & 2,
                                         flags & 4, &position, &length, &filter);
        ASSERT_EQ(bool(found), want.found);
        if (found) {
            ASSERT_EQ(position, want.position);
            ASSERT_EQ(length, want.length);
            ExpectSameCaptures(context, want.caps, paragraph.text.c_str());
        }
        // A search loop over the paragraph that keeps its last format run finds every hit the
        // reference finds from the same starts.
        FormatRunMemo memo;
        // The memo is made anew each round, because it belongs to one paragraph and one filter.
        // The last possible start is the text length, where both sides must find nothing.
        for (LONG from = 0; from <= LONG(paragraph.length);) {
            Hit next = RefSearch(paragraph.text, pattern, from, flags & 1, flags & 2, flags & 4,
                                 &paragraph, empty ? nullptr : &filter, 0);
            found = FindPatternInFormat(&paragraph, pattern.c_str(), from, flags & 1, flags & 2,
                                        flags & 4, &position, &length, &filter, &memo);
            ASSERT_EQ(bool(found), next.found) << "from " << from;
            if (!found) break;
            ASSERT_EQ(position, next.position) << "from " << from;
            ASSERT_EQ(length, next.length) << "from " << from;
            ExpectSameCaptures(context, next.caps, paragraph.text.c_str());
            // A widened hit can begin before from, so the start is passed along with the hit; the
            // next start has to lie further on for this loop to end.
            from = SearchResumePosition(from, position, length);
        }
    }
    DestroyRuleContext(context);
}

}  // namespace
