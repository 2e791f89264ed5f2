// Regions: areas made of rectangles, combined by cutting both operands into the bands and columns
// of all their edges and keeping the cells the operation selects. The result is rebuilt in a
// canonical form (bands from the top, merged), so equal areas compare equal.
#include "platform/gdi/gdi_internal.h"

namespace gdi {
namespace {

// Right and bottom edges are exclusive, so rectangles spanning 0..10 and 10..20 do not both claim
// x = 10.
bool InAny(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Says whether a cell stays in the result, given whether the first and second operand cover it.
// Only RGN_DIFF and the default depend on the order of the operands.
bool Select(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND:
            return a && b;
        case RGN_OR:
            return a || b;
        case RGN_XOR:
            return a != b;
        case RGN_DIFF:
            return a && !b;
        default:
            return a;  // RGN_COPY
    }
}

}  // namespace

// Gives one rectangle or none, which is the same canonical form Combine produces, so the results
// of both can be compared with ==.
Region Region::FromRect(const RECT& r) {
    Region out;
    RECT n = Normalized(r.left, r.top, r.right, r.bottom);
    if (!RectEmpty(n)) out.rects.push_back(n);
    return out;
}

// Collects every edge of both operands and tests each cell of the resulting grid. For a =
// (0,0,10,10) and b = (5,0,15,10), xs is 0, 5, 10, 15 and ys is 0, 10. RGN_OR keeps all three
// cells, merged into (0,0,15,10); RGN_XOR keeps (0,0,5,10) and (10,0,15,10).
Region Region::Combine(const Region& a, const Region& b, int mode) {
    std::vector<int> xs, ys;
    for (const auto* set : {&a.rects, &b.rects})
        for (const RECT& r : *set) {
            xs.push_back(r.left);
            xs.push_back(r.right);
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    auto unique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs);
    unique(ys);
    Region out;
    std::vector<RECT> previousBand;
    // Writing j + 1 < size instead of j < size - 1 matters when both operands are empty: the
    // unsigned size 0 would wrap round.
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        int y = ys[j];
        std::vector<RECT> band;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            int x = xs[i];
            // No edge runs through the inside of a cell, so testing its top-left corner answers
            // for the whole cell.
            if (!Select(mode, InAny(a.rects, x, y), InAny(b.rects, x, y))) continue;
            if (!band.empty() && band.back().right == x)
                band.back().right = xs[i + 1];
            else
                band.push_back(RECT{x, y, xs[i + 1], ys[j + 1]});
        }
        // A band with the same columns as the one just above extends it.
        bool same =
            !band.empty() && band.size() == previousBand.size() && previousBand.front().bottom == y;
        for (std::size_t k = 0; same && k < band.size(); ++k)
            same = band[k].left == previousBand[k].left && band[k].right == previousBand[k].right;
        if (same) {
            // previousBand was the last band appended, so its rectangles are the final band.size()
            // entries of out.rects. The bottom is updated in both places, because the next band is
            // compared with previousBand.
            std::size_t first = out.rects.size() - band.size();
            for (std::size_t k = 0; k < band.size(); ++k) out.rects[first + k].bottom = ys[j + 1];
            for (RECT& r : previousBand) r.bottom = ys[j + 1];
        } else {
            out.rects.insert(out.rects.end(), band.begin(), band.end());
            // An empty band is stored too, which stops bands on either side of a gap from being
            // joined.
            previousBand = band;
        }
    }
    return out;
}

// The box of an empty region is all zeros; otherwise it starts from the first rectangle, so the
// origin is not drawn into the box by mistake.
RECT Region::Box() const {
    if (rects.empty()) return RECT{0, 0, 0, 0};
    RECT box = rects.front();
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

bool Region::Contains(int x, int y) const {
    return InAny(rects, x, y);
}

// Moving all rectangles by the same amount keeps their order and merging, so the region stays
// canonical and comparable.
void Region::Offset(int dx, int dy) {
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

// Compares the lists entry by entry, which tests equality of areas only because both are
// canonical. Code that edits rects directly must keep that form.
bool Region::operator==(const Region& o) const {
    if (rects.size() != o.rects.size()) return false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT &a = rects[i], &b = o.rects[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

}  // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<RegionObject>();
    r->type = OBJ_REGION;
    r->region = Region::FromRect(RECT{left, top, right, bottom});
    return Hnd<HRGN>(AddObject(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    if (RegionObject* r = FindRegion(rgn))
        r->region = Region::FromRect(RECT{left, top, right, bottom});
}

// The result is built in full before it is assigned, so dest may be the same region as a or b. For
// RGN_COPY b is ignored and may be null. The range test relies on the mode constants running
// without gaps from RGN_AND to RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    RegionObject* d = FindRegion(dest);
    RegionObject* ra = FindRegion(a);
    RegionObject* rb = mode == RGN_COPY ? ra : FindRegion(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    d->region = mode == RGN_COPY ? ra->region : Region::Combine(ra->region, rb->region, mode);
    return d->region.Complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    RegionObject* r = FindRegion(rgn);
    if (!r) return ERROR;
    r->region.Offset(dx, dy);
    return r->region.Complexity();
}

int GetRgnBox(HRGN rgn, RECT* box) {
    RegionObject* r = FindRegion(rgn);
    if (!r || !box) return ERROR;
    *box = r->region.Box();
    return r->region.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    RegionObject* r = FindRegion(rgn);
    return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

// The rectangle is normalized as in FromRect, and the search stops at the first part that overlaps
// it.
BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    RegionObject* r = FindRegion(rgn);
    if (!r || !rect) return FALSE;
    RECT n = Normalized(rect->left, rect->top, rect->right, rect->bottom);
    for (const RECT& part : r->region.rects)
        if (!RectEmpty(Intersect(part, n))) return TRUE;
    return FALSE;
}

// An unknown handle gives FALSE, even when both arguments are the same unknown handle.
BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObject* ra = FindRegion(a);
    RegionObject* rb = FindRegion(b);
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}
