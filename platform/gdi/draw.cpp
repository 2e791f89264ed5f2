// Drawing: the pixel primitives of a canvas (clip, ROP2, brushes), raster operations, lines with
// styled and wide pens, rectangles, ellipses, polygons and the rectangle helpers (FillRect,
// FrameRect, InvertRect, DrawFocusRect). Coordinates are logical; pixels are written in target
// coordinates after the viewport and window origins and the DC's origin are applied.
#include <cmath>
#include <set>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

// Each bit number i of rop3 spells one combination of inputs: 4 for the pattern, 2 for the source,
// 1 for the destination. All 24 bit positions are worked out at once by or-ing the terms of the
// set bits. 0xCC sets bits 2, 3, 6 and 7, the ones containing 2, so the result is the source.
Pixel ApplyRop3(BYTE rop3, Pixel p, Pixel s, Pixel d) {
    Pixel out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop3 & (1 << i))) continue;
        Pixel m = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        out |= m;
    }
    // The complements above also set the top byte, which is not part of a pixel's colour, so it is
    // masked off.
    return out & 0xFFFFFF;
}

// Same truth-table method as ApplyRop3 with two inputs. The R2 codes start at 1, so one is
// subtracted first: R2_COPYPEN is 13, giving 12 or binary 1100, which selects the two terms
// containing p and returns the pen unchanged.
Pixel ApplyRop2(int rop2, Pixel p, Pixel d) {
    int code = rop2 - 1;
    Pixel out = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(code & (1 << i))) continue;
        out |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    }
    return out & 0xFFFFFF;
}

// Gives the brush's colour at one target pixel. False means that the pixel must be left as it is,
// so callers may use out only after true.
bool Canvas::BrushPixel(HBRUSH brush, int tx, int ty, Pixel& out) const {
    WORD w = W(brush);
    const DcState& st = dc_->state;
    // A small handle value stands for a system colour index plus one, but a live object with the
    // same number takes precedence.
    if (w >= 1 && w <= COLOR_ENDCOLORS + 1 && !FindObject(w)) {
        out = ResolveColor(*dc_, GetSysColor(w - 1));
        return true;
    }
    BrushObject* b = FindBrush(brush);
    if (!b) return false;
    // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
    // again. An offset of -3 gives 5, which keeps the 8x8 tile continuous on both sides of the
    // brush origin.
    int px = ((tx - dc_->origin.x - st.brushOrg.x) % 8 + 8) % 8;
    int py = ((ty - dc_->origin.y - st.brushOrg.y) % 8 + 8) % 8;
    switch (b->log.lbStyle) {
        case BS_SOLID:
            out = ResolveColor(*dc_, b->log.lbColor);
            return true;
        case BS_HATCHED: {
            bool on = false;
            switch (b->log.lbHatch) {
                case HS_HORIZONTAL:
                    on = py == 0;
                    break;
                case HS_VERTICAL:
                    on = px == 0;
                    break;
                case HS_FDIAGONAL:
                    on = px == py;
                    break;
                case HS_BDIAGONAL:
                    on = px + py == 7;
                    break;
                case HS_CROSS:
                    on = px == 0 || py == 0;
                    break;
                default:
                    on = px == py || px + py == 7;
                    break;
            }
            if (on) {
                out = ResolveColor(*dc_, b->log.lbColor);
                return true;
            }
            // The gaps of a hatch leave the destination alone in TRANSPARENT mode and take the
            // background colour otherwise.
            if (st.bkMode == TRANSPARENT) return false;
            out = ResolveColor(*dc_, st.bkColor);
            return true;
        }
        case BS_PATTERN: {
            Pixel p = b->pattern[py * 8 + px];
            // A monochrome pattern has no colours of its own: its black pixels take the DC's text
            // colour and the rest its background colour, both read at drawing time.
            if (b->monoPattern)
                out = ResolveColor(*dc_, p == kBlack ? st.textColor : st.bkColor);
            else
                out = mono_ ? MonoFromPixel(p) : p;
            return true;
        }
        default:
            return false;
    }
}

// Combines with the DC's current ROP2, whereas FillSpan takes the mode from its caller.
void Canvas::Plot(int tx, int ty, Pixel p) {
    if (!Visible(tx, ty)) return;
    Put(tx, ty, ApplyRop2(dc_->state.rop2, p, Get(tx, ty)));
}

void Canvas::PlotRop3(int tx, int ty, Pixel pat, Pixel src, BYTE rop3) {
    if (!Visible(tx, ty)) return;
    Put(tx, ty, ApplyRop3(rop3, pat, src, Get(tx, ty)));
}

// Fills [tx0, tx1) on one row by cutting the span to each clip rectangle, so no per-pixel
// visibility test is needed. The clip rectangles must not overlap: a shared pixel would be
// combined twice, and an XOR mode would cancel itself there.
void Canvas::FillSpan(int tx0, int tx1, int ty, HBRUSH brush, int rop2) {
    for (const RECT& c : clip_) {
        if (ty < c.top || ty >= c.bottom) continue;
        int a = std::max(tx0, static_cast<int>(c.left)),
            b = std::min(tx1, static_cast<int>(c.right));
        for (int x = a; x < b; ++x) {
            Pixel p;
            if (BrushPixel(brush, x, ty, p)) Put(x, ty, ApplyRop2(rop2, p, Get(x, ty)));
        }
    }
}

// Takes target coordinates with right and bottom excluded. An empty or reversed rectangle draws
// nothing because the loops never start.
void Canvas::FillRectTarget(const RECT& r, HBRUSH brush, int rop2) {
    for (int y = r.top; y < r.bottom; ++y) FillSpan(r.left, r.right, y, brush, rop2);
}

}  // namespace gdi

using namespace gdi;

namespace {

bool PenVisible(const PenObject* pen) {
    return pen && pen->log.lopnStyle != PS_NULL;
}

// A width of zero or less counts as one pixel.
int PenWidth(const PenObject* pen) {
    return std::max(1, static_cast<int>(pen->log.lopnWidth.x));
}

// The on and off runs of the styled pens, in pixels.
std::vector<int> PenDashes(UINT style) {
    switch (style) {
        case PS_DASH:
            return {18, 6};
        case PS_DOT:
            return {3, 3};
        case PS_DASHDOT:
            return {9, 6, 3, 6};
        case PS_DASHDOTDOT:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

// The pixels of a line from a to b without b, in target coordinates (Bresenham).
std::vector<POINT> LinePoints(POINT a, POINT b) {
    // Equal end points give an empty list, so such a line draws nothing.
    std::vector<POINT> out;
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx - dy;
    POINT p = a;
    while (p.x != b.x || p.y != b.y) {
        out.push_back(p);
        // Both tests use the error from before this step, so one step can move in x and y
        // together. From (0,0) to (3,1) the error starts at 2 and the points are (0,0), (1,0) and
        // (2,1).
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            p.x += sx;
        }
        if (e2 < dx) {
            err += dx;
            p.y += sy;
        }
    }
    return out;
}

// Draws the pen along the target-space path a->b (b excluded).
void PenLine(Canvas& cv, POINT a, POINT b) {
    DcObject* dc = cv.Dc();
    PenObject* pen = FindPen(dc->state.pen);
    if (!PenVisible(pen)) return;
    Pixel color = ResolveColor(*dc, pen->log.lopnColor);
    std::vector<POINT> pts = LinePoints(a, b);
    int width = PenWidth(pen);
    // Dash styles apply to one-pixel pens only; wider pens draw solid whatever their style.
    std::vector<int> dashes = width == 1 ? PenDashes(pen->log.lopnStyle) : std::vector<int>{};
    if (width > 1) {
        // A wide pen stamps a square at each point and neighbouring squares overlap. The set lets
        // each pixel be plotted once per line, since a second plot would undo the first under
        // R2_XORPEN.
        std::set<std::pair<int, int>> seen;
        for (POINT p : pts)
            for (int y = p.y - width / 2; y < p.y - width / 2 + width; ++y)
                for (int x = p.x - width / 2; x < p.x - width / 2 + width; ++x)
                    if (seen.insert({y, x}).second) cv.Plot(x, y, color);
        return;
    }
    Pixel bk = ResolveColor(*dc, dc->state.bkColor);
    // The dash pattern starts afresh on each call, so each side of a polygon or rectangle begins
    // with an on run.
    std::size_t run = 0;
    int left = dashes.empty() ? 0 : dashes[0];
    for (POINT p : pts) {
        // Runs alternate starting with on, and every dash list has an even length, so wrapping to
        // run 0 keeps the alternation. PS_DOT draws three pixels, skips three and repeats.
        bool on = dashes.empty() || run % 2 == 0;
        if (on)
            cv.Plot(p.x, p.y, color);
        else if (dc->state.bkMode == OPAQUE)
            cv.Plot(p.x, p.y, bk);
        if (!dashes.empty() && --left == 0) {
            run = (run + 1) % dashes.size();
            left = dashes[run];
        }
    }
}

HBRUSH CurrentBrush(DcObject* dc) {
    return dc->state.brush;
}

// Pixel-centre inside test for the ellipse inscribed in [l, r) x [t, b).
bool InEllipse(int x, int y, int l, int t, int r, int b) {
    // The formula squares the width and height, which would hide a negative size, so reversed
    // boxes must be refused here. Ellipse can pass one when its pen is wider than the shape.
    if (r <= l || b <= t) return false;
    std::int64_t w = r - l, h = b - t;
    // Doubling the coordinates keeps pixel centres in whole numbers. In a 4x4 box at 0, pixel
    // (0,0) has ex = ey = -3 and 288 > 256, so it is outside; (1,0) gives 160 and is inside. The
    // products are fourth powers of the size, hence 64 bits.
    std::int64_t ex = 2 * static_cast<std::int64_t>(x) + 1 - l - r;
    std::int64_t ey = 2 * static_cast<std::int64_t>(y) + 1 - t - b;
    return ex * ex * h * h + ey * ey * w * w <= w * w * h * h;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    Canvas cv(dc);
    POINT from = dc->state.position;
    // The current position is kept in logical coordinates and moves even when the canvas is not
    // valid and nothing is drawn.
    dc->state.position = POINT{x, y};
    if (cv.Valid()) PenLine(cv, cv.ToTarget(from.x, from.y), cv.ToTarget(x, y));
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    Canvas cv(dc);
    if (!cv.Valid()) return TRUE;
    // Each segment leaves out its end, which the next one draws as its start. The very last point
    // therefore stays undrawn, and the current position is neither read nor changed.
    for (int i = 0; i + 1 < count; ++i)
        PenLine(cv, cv.ToTarget(points[i].x, points[i].y),
                cv.ToTarget(points[i + 1].x, points[i + 1].y));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    Canvas cv(dc);
    if (!cv.Valid()) return TRUE;
    std::vector<POINT> t;
    for (int i = 0; i < count; ++i) t.push_back(cv.ToTarget(points[i].x, points[i].y));
    int top = t[0].y, bottom = t[0].y;
    for (POINT p : t) {
        top = std::min(top, static_cast<int>(p.y));
        bottom = std::max(bottom, static_cast<int>(p.y));
    }
    // Scan lines through pixel centres; a pixel is inside when its centre is.
    for (int y = top; y < bottom; ++y) {
        double cy = y + 0.5;
        std::vector<std::pair<double, int>> xs;  // crossing, direction
        for (int i = 0; i < count; ++i) {
            POINT a = t[i], b = t[(i + 1) % count];
            // Horizontal edges never cross a scan line's centre, and skipping them also avoids
            // dividing by zero below.
            if (a.y == b.y) continue;
            int dir = b.y > a.y ? 1 : -1;
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            // Target vertices are whole numbers and cy ends in .5, so a scan line never hits a
            // vertex and each edge it passes counts exactly once.
            if (cy < y0 || cy >= y1) continue;
            double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            xs.push_back({x, dir});
        }
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            winding += xs[k].second;
            // WINDING fills wherever the summed edge directions are not zero; otherwise every
            // second gap between sorted crossings is filled, starting with the first.
            bool inside = dc->state.polyFillMode == WINDING ? winding != 0 : (k % 2 == 0);
            if (!inside) continue;
            // Rounds to the first pixel whose centre is at or right of the crossing: 2.5 gives 2,
            // 2.6 gives 3. Both ends round alike, so neighbouring spans meet without gap or
            // overlap.
            int x0 = static_cast<int>(std::ceil(xs[k].first - 0.5));
            int x1 = static_cast<int>(std::ceil(xs[k + 1].first - 0.5));
            cv.FillSpan(x0, x1, y, CurrentBrush(dc), dc->state.rop2);
        }
    }
    // The outline comes after the fill so that the pen ends up on top; the modulo closes the
    // figure back to the first point.
    for (int i = 0; i < count; ++i) PenLine(cv, t[i], t[(i + 1) % count]);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    Canvas cv(dc);
    if (!cv.Valid()) return TRUE;
    POINT a = cv.ToTarget(left, top), b = cv.ToTarget(right, bottom);
    RECT r = Normalized(a.x, a.y, b.x, b.y);
    PenObject* pen = FindPen(dc->state.pen);
    int rop2 = dc->state.rop2;
    if (!PenVisible(pen)) {
        // Without a visible pen the filled area is one pixel smaller at the right and bottom:
        // 0,0,10,10 fills 9x9 pixels.
        cv.FillRectTarget(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, CurrentBrush(dc), rop2);
        return TRUE;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
    int w = PenWidth(pen);
    // The border lies wholly inside the rectangle. Fill and border do not share pixels, so each is
    // combined with the destination once.
    RECT inner{r.left + w, r.top + w, r.right - w, r.bottom - w};
    if (!RectEmpty(inner)) cv.FillRectTarget(inner, CurrentBrush(dc), rop2);
    if (w == 1) {
        POINT c[4] = {{r.left, r.top},
                      {r.right - 1, r.top},
                      {r.right - 1, r.bottom - 1},
                      {r.left, r.bottom - 1}};
        // A rectangle one pixel wide or high has coinciding corners, and walking four sides would
        // go over the same pixels twice. One line is drawn instead, its end moved one further
        // because PenLine excludes it: 1x5 at (0,0) runs to (0,5).
        if (r.right - r.left == 1 || r.bottom - r.top == 1) {
            PenLine(cv, c[0],
                    POINT{c[2].x + (r.right - r.left == 1 ? 0 : 1),
                          c[2].y + (r.right - r.left == 1 ? 1 : 0)});
            return TRUE;
        }
        // Each side stops before its last corner and the next side starts there, so no border
        // pixel is plotted twice.
        for (int i = 0; i < 4; ++i) PenLine(cv, c[i], c[(i + 1) % 4]);
        return TRUE;
    }
    Pixel color = ResolveColor(*dc, pen->log.lopnColor);
    // When the pen is too wide for an interior, inner is crossed over and the test holds for every
    // pixel, so the whole rectangle takes the pen colour.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (x < inner.left || x >= inner.right || y < inner.top || y >= inner.bottom)
                cv.Plot(x, y, color);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    Canvas cv(dc);
    if (!cv.Valid()) return TRUE;
    POINT a = cv.ToTarget(left, top), b = cv.ToTarget(right, bottom);
    RECT r = Normalized(a.x, a.y, b.x, b.y);
    PenObject* pen = FindPen(dc->state.pen);
    bool outline = PenVisible(pen);
    int w = outline ? PenWidth(pen) : 0;
    Pixel color = outline ? ResolveColor(*dc, pen->log.lopnColor) : 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (!InEllipse(x, y, r.left, r.top, r.right, r.bottom)) continue;
            bool edge = false;
            if (outline) {
                // An inside pixel belongs to the outline when one of its four direct neighbours
                // falls outside.
                edge = !InEllipse(x - 1, y, r.left, r.top, r.right, r.bottom) ||
                       !InEllipse(x + 1, y, r.left, r.top, r.right, r.bottom) ||
                       !InEllipse(x, y - 1, r.left, r.top, r.right, r.bottom) ||
                       !InEllipse(x, y + 1, r.left, r.top, r.right, r.bottom);
                // A wide pen also takes the ring between the full ellipse and one shrunk by w - 1
                // on each side.
                if (w > 1)
                    edge = edge || !InEllipse(x, y, r.left + w - 1, r.top + w - 1, r.right - w + 1,
                                              r.bottom - w + 1);
            }
            if (edge)
                cv.Plot(x, y, color);
            else
                cv.FillSpan(x, x + 1, y, CurrentBrush(dc), dc->state.rop2);
        }
    }
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return 0;
    Canvas cv(dc);
    if (!cv.Valid()) return 1;
    POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
    // Always copies the brush, ignoring the DC's ROP2. The corners are not reordered, so a
    // reversed rectangle fills nothing and still returns 1.
    cv.FillRectTarget(RECT{a.x, a.y, b.x, b.y}, brush, R2_COPYPEN);
    return 1;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    DcObject* dc = FindDc(hdc);
    RegionObject* r = FindRegion(rgn);
    if (!dc || !r) return FALSE;
    // The region's rectangles pass through FillRect and are therefore taken as logical
    // coordinates.
    for (const RECT& part : r->region.rects) FillRect(hdc, &part, brush);
    return TRUE;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return 0;
    Canvas cv(dc);
    if (!cv.Valid()) return 1;
    POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
    if (b.x <= a.x || b.y <= a.y) return 1;
    cv.FillRectTarget(RECT{a.x, a.y, b.x, a.y + 1}, brush, R2_COPYPEN);
    // The bottom row is skipped when it would be the top row again; the side columns below leave
    // out both rows, so corners are filled once.
    if (b.y - a.y > 1) cv.FillRectTarget(RECT{a.x, b.y - 1, b.x, b.y}, brush, R2_COPYPEN);
    cv.FillRectTarget(RECT{a.x, a.y + 1, a.x + 1, b.y - 1}, brush, R2_COPYPEN);
    if (b.x - a.x > 1) cv.FillRectTarget(RECT{b.x - 1, a.y + 1, b.x, b.y - 1}, brush, R2_COPYPEN);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rect) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return;
    Canvas cv(dc);
    if (!cv.Valid()) return;
    POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
    // Complementing the 24 colour bits is its own inverse; neither brush nor ROP2 plays a part.
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            if (cv.Visible(x, y)) cv.Put(x, y, ~cv.Get(x, y) & 0xFFFFFF);
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
    DcObject* dc = FindDc(hdc);
    if (!dc || !rect) return;
    Canvas cv(dc);
    if (!cv.Valid()) return;
    POINT a = cv.ToTarget(rect->left, rect->top), b = cv.ToTarget(rect->right, rect->bottom);
    if (b.x <= a.x || b.y <= a.y) return;
    // Every other pixel of the frame, in a checkerboard fixed to the DC's device origin.
    auto flip = [&](int x, int y) {
        int dx = x - dc->origin.x, dy = y - dc->origin.y;
        // Parity is measured from the DC's origin, not from the rectangle, so frames at different
        // places share one dot grid and a repeated call flips the same pixels back.
        if (((dx + dy) & 1) == 0 && cv.Visible(x, y)) cv.Put(x, y, ~cv.Get(x, y) & 0xFFFFFF);
    };
    for (int x = a.x; x < b.x; ++x) {
        flip(x, a.y);
        // Guards a frame one pixel high: flipping its only row twice would leave no mark. The
        // column loop below does the same for width and skips the corner rows already handled.
        if (b.y - 1 > a.y) flip(x, b.y - 1);
    }
    for (int y = a.y + 1; y < b.y - 1; ++y) {
        flip(a.x, y);
        if (b.x - 1 > a.x) flip(b.x - 1, y);
    }
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    Canvas cv(dc);
    if (!cv.Valid()) return CLR_INVALID;
    POINT t = cv.ToTarget(x, y);
    if (!cv.Visible(t.x, t.y)) return CLR_INVALID;
    Pixel p = ResolveColor(*dc, color);
    // Writes directly, without the ROP2, and returns the colour as resolved for this DC, which can
    // differ from the one asked for.
    cv.Put(t.x, t.y, p);
    return RgbFromPixel(p);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DcObject* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    Canvas cv(dc, false);
    if (!cv.Valid()) return CLR_INVALID;
    POINT t = cv.ToTarget(x, y);
    // A point outside the clip answers CLR_INVALID, just as in SetPixel, so the canvas is read
    // only at visible positions.
    if (!cv.Visible(t.x, t.y)) return CLR_INVALID;
    return RgbFromPixel(cv.Get(t.x, t.y));
}
