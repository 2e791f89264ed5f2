// The byte form of dialog, menu and accelerator templates: see template_codec.h.
#include "platform/res/template_codec.h"

#include <cstdint>

namespace qvres {
namespace {

constexpr char kDialogTag = 'D';
constexpr char kMenuTag = 'M';
constexpr char kAccelTag = 'A';
// Second byte of the data, after the tag. The decoders accept this one value, so a new value makes
// data encoded before it unreadable.
constexpr char kVersion = 1;
// Nesting of pop-ups a menu may have; deeper data is taken as damaged.
constexpr int kMaxMenuDepth = 16;

// These values are stored in the data, so renumbering them changes the meaning of templates
// already encoded. GetMenuItems ignores bits not listed here.
enum MenuBits : WORD {
    kSeparator = 0x01,
    kChecked = 0x02,
    kGrayed = 0x04,
    kInactive = 0x08,
    kMenuBreak = 0x10,
    kHelp = 0x20,
    kPopup = 0x40,
};
enum AccelBits : BYTE {
    kVirtKey = 0x01,
    kShift = 0x02,
    kControl = 0x04,
    kAlt = 0x08,
    kNoInvert = 0x10
};

class Out {
public:
    void U8(unsigned v) { s_ += static_cast<char>(v & 0xFF); }
    // Low byte first whatever the machine's byte order; bits above the lowest 16 are dropped.
    // 0x1234 is stored as 34 12.
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Str(const std::string& t) {
        // The length field has 16 bits, so a longer text is cut to 65535 bytes; the length and the
        // bytes after it then still agree.
        std::size_t n = t.size() > 0xFFFF ? 0xFFFF : t.size();
        U16(static_cast<unsigned>(n));
        s_.append(t, 0, n);
    }
    void Ref(const ResourceRef& r) {
        U16(r.id);
        Str(r.name);
    }
    std::string Take() { return std::move(s_); }

private:
    std::string s_;
};

// A cursor over data it does not own. Each read checks what is left and returns false when that is
// too short; bytes taken before the failure stay consumed, so a caller gives up at the first
// false.
class In {
public:
    In(const char* data, std::size_t size)
        : p_(reinterpret_cast<const unsigned char*>(data)), n_(size) {}
    bool U8(unsigned* v) {
        if (at_ >= n_) return false;
        *v = p_[at_++];
        return true;
    }
    bool U16(WORD* v) {
        unsigned lo, hi;
        if (!U8(&lo) || !U8(&hi)) return false;
        *v = static_cast<WORD>(lo | (hi << 8));
        return true;
    }
    bool I16(short* v) {
        WORD w;
        if (!U16(&w)) return false;
        *v = static_cast<short>(w);
        return true;
    }
    bool U32(DWORD* v) {
        WORD lo, hi;
        if (!U16(&lo) || !U16(&hi)) return false;
        *v = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool Str(std::string* t) {
        WORD len;
        // at_ is never beyond n_, so the subtraction cannot wrap, and a length of 10 with 4 bytes
        // left fails before anything is copied.
        if (!U16(&len) || n_ - at_ < len) return false;
        t->assign(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return true;
    }
    bool Ref(ResourceRef* r) { return U16(&r->id) && Str(&r->name); }
    bool Header(char tag) {
        unsigned t, v;
        return U8(&t) && U8(&v) && t == static_cast<unsigned char>(tag) &&
               v == static_cast<unsigned>(kVersion);
    }
    bool Done() const { return at_ == n_; }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

void PutRect(Out& o, short x, short y, short cx, short cy) {
    // The cast keeps the 16 bits of a negative coordinate: -5 is stored as 0xFFFB, and I16 turns
    // it back into -5.
    o.U16(static_cast<WORD>(x));
    o.U16(static_cast<WORD>(y));
    o.U16(static_cast<WORD>(cx));
    o.U16(static_cast<WORD>(cy));
}

// Writes the tree depth first: the count of a level, then each item, with the whole level of a
// pop-up directly after the pop-up's own text. GetMenuItems depends on this order and on the
// kPopup bit to know that a level follows.
void PutMenuItems(Out& o, const std::vector<MenuItemTemplate>& items) {
    o.U16(static_cast<unsigned>(items.size()));
    for (const auto& m : items) {
        WORD bits = (m.separator ? kSeparator : 0) | (m.checked ? kChecked : 0) |
                    (m.grayed ? kGrayed : 0) | (m.inactive ? kInactive : 0) |
                    (m.menuBreak ? kMenuBreak : 0) | (m.help ? kHelp : 0) |
                    (m.isPopup ? kPopup : 0);
        o.U16(bits);
        o.U16(m.id);
        o.Str(m.text);
        if (m.isPopup) PutMenuItems(o, m.popup);
    }
}

bool GetMenuItems(In& in, std::vector<MenuItemTemplate>* items, int depth) {
    // The top level has depth 0, so pop-ups may nest 16 deep and a seventeenth level of them is
    // refused. The limit bounds the recursion, which the data controls.
    if (depth > kMaxMenuDepth) return false;
    WORD count;
    if (!in.U16(&count)) return false;
    // The count is not relied on in advance: nothing is reserved for it, and a count too large
    // fails at the first read past the end.
    for (WORD i = 0; i < count; ++i) {
        MenuItemTemplate m;
        WORD bits;
        if (!in.U16(&bits) || !in.U16(&m.id) || !in.Str(&m.text)) return false;
        m.separator = bits & kSeparator;
        m.checked = bits & kChecked;
        m.grayed = bits & kGrayed;
        m.inactive = bits & kInactive;
        m.menuBreak = bits & kMenuBreak;
        m.help = bits & kHelp;
        m.isPopup = bits & kPopup;
        if (m.isPopup && !GetMenuItems(in, &m.popup, depth + 1)) return false;
        items->push_back(std::move(m));
    }
    return true;
}

}  // namespace

// The order of the fields is the format, as nothing in the data marks them; a change here needs
// the same change in DecodeDialog and a new kVersion.
std::string EncodeDialog(const DialogTemplate& d) {
    Out o;
    o.U8(kDialogTag);
    o.U8(kVersion);
    o.U32(d.style);
    PutRect(o, d.x, d.y, d.cx, d.cy);
    o.Str(d.caption);
    o.Ref(d.menu);
    o.Str(d.className);
    o.U16(d.pointSize);
    o.Str(d.faceName);
    o.U16(static_cast<unsigned>(d.items.size()));
    for (const auto& c : d.items) {
        o.Str(c.className);
        o.Str(c.text);
        o.U16(c.id);
        o.U32(c.style);
        PutRect(o, c.x, c.y, c.cx, c.cy);
        o.U16(static_cast<unsigned>(c.items.size()));
        for (const auto& s : c.items) o.Str(s);
    }
    return o.Take();
}

// Decodes into a local template and moves it to *out at the end, so a failure leaves *out
// untouched.
bool DecodeDialog(const char* data, std::size_t size, DialogTemplate* out) {
    In in(data, size);
    DialogTemplate d;
    WORD count;
    if (!in.Header(kDialogTag) || !in.U32(&d.style) || !in.I16(&d.x) || !in.I16(&d.y) ||
        !in.I16(&d.cx) || !in.I16(&d.cy) || !in.Str(&d.caption) || !in.Ref(&d.menu) ||
        !in.Str(&d.className) || !in.U16(&d.pointSize) || !in.Str(&d.faceName) || !in.U16(&count))
        return false;
    for (WORD i = 0; i < count; ++i) {
        DialogItemTemplate c;
        WORD strings;
        if (!in.Str(&c.className) || !in.Str(&c.text) || !in.U16(&c.id) || !in.U32(&c.style) ||
            !in.I16(&c.x) || !in.I16(&c.y) || !in.I16(&c.cx) || !in.I16(&c.cy) || !in.U16(&strings))
            return false;
        for (WORD k = 0; k < strings; ++k) {
            std::string s;
            if (!in.Str(&s)) return false;
            c.items.push_back(std::move(s));
        }
        d.items.push_back(std::move(c));
    }
    if (!in.Done()) return false;
    *out = std::move(d);
    return true;
}

std::string EncodeMenu(const MenuTemplate& menu) {
    Out o;
    o.U8(kMenuTag);
    o.U8(kVersion);
    PutMenuItems(o, menu.items);
    return o.Take();
}

bool DecodeMenu(const char* data, std::size_t size, MenuTemplate* out) {
    In in(data, size);
    MenuTemplate m;
    if (!in.Header(kMenuTag) || !GetMenuItems(in, &m.items, 0) || !in.Done()) return false;
    *out = std::move(m);
    return true;
}

std::string EncodeAccelerators(const AcceleratorTemplate& table) {
    Out o;
    o.U8(kAccelTag);
    o.U8(kVersion);
    o.U16(static_cast<unsigned>(table.entries.size()));
    for (const auto& e : table.entries) {
        // All five flags share one byte: a virtual key with Shift and Control gives 0x01 | 0x02 |
        // 0x04 = 0x07. With the key and the command an entry takes 5 bytes.
        o.U8((e.virtKey ? kVirtKey : 0) | (e.shift ? kShift : 0) | (e.control ? kControl : 0) |
             (e.alt ? kAlt : 0) | (e.noInvert ? kNoInvert : 0));
        o.U16(e.key);
        o.U16(e.cmd);
    }
    return o.Take();
}

bool DecodeAccelerators(const char* data, std::size_t size, AcceleratorTemplate* out) {
    In in(data, size);
    AcceleratorTemplate t;
    WORD count;
    // A count of 0 is valid: the tag, the version and two zero bytes decode to an empty table.
    if (!in.Header(kAccelTag) || !in.U16(&count)) return false;
    for (WORD i = 0; i < count; ++i) {
        AcceleratorEntry e;
        unsigned bits;
        if (!in.U8(&bits) || !in.U16(&e.key) || !in.U16(&e.cmd)) return false;
        e.virtKey = bits & kVirtKey;
        e.shift = bits & kShift;
        e.control = bits & kControl;
        e.alt = bits & kAlt;
        e.noInvert = bits & kNoInvert;
        t.entries.push_back(e);
    }
    if (!in.Done()) return false;
    *out = std::move(t);
    return true;
}

}  // namespace qvres
