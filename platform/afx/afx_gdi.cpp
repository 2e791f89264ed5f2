// The GDI classes (see afx_gdi.h): ownership of GDI objects and DCs, their permanent and
// temporary objects, and the scoped paint and window DCs.
#include "platform/afx/afx_gdi.h"

#include "platform/afx/afx_handlemap.h"
#include "platform/afx/afx_wnd.h"
#include "platform/user/bitmap.h"

using afx_internal::HandleMap;

namespace {

// One map serves CGdiObject and the classes derived from it, so a lookup by handle word can find
// an object of another class than the caller wants; FromHandleOf tests the type for that reason.
HandleMap<CGdiObject>& GdiMap() {
    return HandleMap<CGdiObject>::Get();
}
HandleMap<CDC>& DcMap() {
    return HandleMap<CDC>::Get();
}

}  // namespace

CGdiObject::~CGdiObject() {
    // Wrappers and stock objects carry temporary_ and leave the GDI object alone; on an empty
    // object DeleteObject finds no handle and does nothing.
    if (!temporary_) DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ obj) {
    // On FALSE neither this object nor the map has changed, and obj is still the caller's.
    if (!obj || m_hObject) return FALSE;
    m_hObject = obj;
    GdiMap().SetPermanent(WordFromHandle(obj), this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    // RemovePermanent erases only an entry that points to this object, so detaching a wrapper
    // leaves the real owner registered.
    if (h) GdiMap().RemovePermanent(WordFromHandle(h), this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    // Detaching first takes the entry out of the map before the handle dies, so a new GDI object
    // that gets the same handle value is not mistaken for this one. This object ends up empty even
    // when the layer's call fails.
    HGDIOBJ h = Detach();
    return h ? ::DeleteObject(h) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int index) {
    // A stock object is never deleted, so it is wrapped, not owned.
    if (m_hObject) return FALSE;
    m_hObject = ::GetStockObject(index);
    temporary_ = true;
    return m_hObject != nullptr;
}

// The permanent object is preferred, then an existing wrapper, then a new one. Each dynamic_cast
// turns down an object of another class: a pen attached to a plain CGdiObject comes back from
// CPen::FromHandle as a temporary CPen, not as that owner.
template <typename T>
T* CGdiObject::FromHandleOf(HGDIOBJ obj) {
    if (!obj) return nullptr;
    WORD h = WordFromHandle(obj);
    if (auto* owner = dynamic_cast<T*>(GdiMap().Permanent(h))) return owner;
    if (auto* temp = dynamic_cast<T*>(GdiMap().Temporary(h))) return temp;
    auto made = std::make_unique<T>();
    made->m_hObject = obj;
    made->temporary_ = true;
    return static_cast<T*>(GdiMap().AddTemporary(h, std::move(made)));
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ obj) {
    return FromHandleOf<CGdiObject>(obj);
}

void CGdiObject::DeleteTempMap() {
    // Pens, brushes, fonts, bitmaps, palettes and regions share this map, so their wrappers all go
    // here; a pointer to one must not be kept past this call.
    GdiMap().DeleteTemporaries([](CGdiObject& o) { o.m_hObject = nullptr; });
}

CPen* CPen::FromHandle(HPEN pen) {
    return FromHandleOf<CPen>(ToGdiObj(pen));
}
CBrush* CBrush::FromHandle(HBRUSH brush) {
    return FromHandleOf<CBrush>(ToGdiObj(brush));
}
CFont* CFont::FromHandle(HFONT font) {
    return FromHandleOf<CFont>(ToGdiObj(font));
}
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return FromHandleOf<CBitmap>(ToGdiObj(bitmap));
}
CPalette* CPalette::FromHandle(HPALETTE palette) {
    return FromHandleOf<CPalette>(ToGdiObj(palette));
}
CRgn* CRgn::FromHandle(HRGN rgn) {
    return FromHandleOf<CRgn>(ToGdiObj(rgn));
}

BOOL CBitmap::LoadBitmap(LPCSTR name) {
    // The name can also be an integer id packed by MAKEINTRESOURCE, which is how the UINT overload
    // arrives here.
    return Attach(ToGdiObj(::LoadBitmap(nullptr, name)));
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const {
    return ::GetPaletteEntries(*this, start, count, out);
}
UINT CPalette::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in) {
    return ::SetPaletteEntries(*this, start, count, in);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF color) const {
    return ::GetNearestPaletteIndex(*this, color);
}

CDC::~CDC() {
    // DeleteDC detaches as well, so the next test then finds m_hDC null; that test serves a DC
    // that is neither owned nor a wrapper.
    if (owned_) DeleteDC();
    if (m_hDC && !temporary_) DcMap().RemovePermanent(WordFromHandle(m_hDC), this);
}

BOOL CDC::Attach(HDC hdc) {
    if (!hdc || m_hDC) return FALSE;
    m_hDC = hdc;
    // The scoped DC classes fill m_hDC without setting owned_, because their DCs must go back
    // through EndPaint or ReleaseDC and not DeleteDC.
    owned_ = true;
    DcMap().SetPermanent(WordFromHandle(hdc), this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h) DcMap().RemovePermanent(WordFromHandle(h), this);
    m_hDC = nullptr;
    owned_ = false;
    return h;
}

BOOL CDC::DeleteDC() {
    HDC h = Detach();
    return h ? ::DeleteDC(h) : FALSE;
}

CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc) return nullptr;
    WORD h = WordFromHandle(hdc);
    if (CDC* dc = DcMap().Permanent(h)) return dc;
    if (CDC* dc = DcMap().Temporary(h)) return dc;
    auto made = std::make_unique<CDC>();
    made->m_hDC = hdc;
    made->temporary_ = true;
    return DcMap().AddTemporary(h, std::move(made));
}

void CDC::DeleteTempMap() {
    DcMap().DeleteTemporaries([](CDC& dc) { dc.m_hDC = nullptr; });
}

CPen* CDC::SelectObject(CPen* pen) {
    // The previous pen comes back as its owning object if the map has one, else as a wrapper, or
    // as null when the selection gives no handle. The pen passed in is dereferenced, so it must
    // not be null.
    return CPen::FromHandle(::SelectObject(m_hDC, HPEN(*pen)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(::SelectObject(m_hDC, HBRUSH(*brush)));
}
CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(::SelectObject(m_hDC, HFONT(*font)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(::SelectObject(m_hDC, HBITMAP(*bitmap)));
}
CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
    return CPalette::FromHandle(::SelectPalette(m_hDC, *palette, forceBackground));
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
    // An opaque ExtTextOut without text paints the rectangle in the background colour, so no brush
    // is needed; the old colour is put back afterwards.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
    // For {0, 0, 10, 5}, w is 10 and h is 5: the top strip covers x 0 to 8, the left strip y 0 to
    // 3, the right strip the whole of column 9 and the bottom strip the whole of row 4. The
    // top-right and bottom-left corners thus take bottomRight.
    int w = r->right - r->left, h = r->bottom - r->top;
    FillSolidRect(r->left, r->top, w - 1, 1, topLeft);
    FillSolidRect(r->left, r->top, 1, h - 1, topLeft);
    FillSolidRect(r->right - 1, r->top, 1, h, bottomRight);
    FillSolidRect(r->left, r->bottom - 1, w, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int length) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint(m_hDC, text, length, &s);
    return CSize(s);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    // While registered, CDC::FromHandle on this handle returns this object instead of a wrapper.
    if (m_hDC) DcMap().SetPermanent(WordFromHandle(m_hDC), this);
}

CPaintDC::~CPaintDC() {
    // Detach clears m_hDC, so the handle is saved first to tell whether BeginPaint succeeded; the
    // base destructor then has nothing left to do.
    HDC h = m_hDC;
    Detach();
    if (h) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
    if (m_hDC) DcMap().SetPermanent(WordFromHandle(m_hDC), this);
}

CClientDC::~CClientDC() {
    HDC h = Detach();
    if (h) ::ReleaseDC(m_hWnd, h);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    // A null wnd is accepted here too and passes a null window on to GetWindowDC.
    m_hDC = ::GetWindowDC(m_hWnd);
    if (m_hDC) DcMap().SetPermanent(WordFromHandle(m_hDC), this);
}

CWindowDC::~CWindowDC() {
    HDC h = Detach();
    if (h) ::ReleaseDC(m_hWnd, h);
}
