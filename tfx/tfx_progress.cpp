// The weighted progress model and the progress bar (see tfx_progress.h).
#include "tfx/tfx_progress.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/gdi/gdi.h"
#include "tfx/tfx_error.h"

// Keeps a list of step weights with their running total, and measures progress as the weights of
// finished steps plus a position inside the current one. Weights are declared first, then Start
// resets the walk and NextStep moves along it; clearing the weights does not reset the walk. The
// bar reads a model only while Update runs: it lends the model to the paint handler, which stores
// the percentage and the filled width. Later repaints use those stored values, so the bar keeps no
// pointer to a model between updates.
void CTfxProgress::Clear() {
    m_weights.clear();
    m_total = 0;
}

// Both public setters come here so that the total changes together with the slot. With weights 30
// and 70, replacing the 70 by 50 gives 100 - 70 + 50 = 80, while adding 50 gives 150. A negative
// step returns FALSE without raising an error.
BOOL CTfxProgress::PutWeight(int step, DWORD weight, bool add) {
    if (step < 0) return FALSE;
    const auto index = static_cast<std::size_t>(step);
    if (index >= m_weights.size()) {
        try {
            m_weights.resize(index + 1, 0);
        } catch (const std::bad_alloc&) {
            TfxError("ERR_TFXOUTOFMEMORY");
            return FALSE;
        }
    }
    DWORD& slot = m_weights[index];
    // A slot just created holds 0, so replacing its weight takes nothing off the total.
    if (!add) m_total -= slot;
    slot = add ? slot + weight : weight;
    m_total += weight;
    return TRUE;
}

BOOL CTfxProgress::SetStepWeight(int step, DWORD weight) {
    return PutWeight(step, weight, false);
}

BOOL CTfxProgress::AddStepWeight(int step, DWORD weight) {
    return PutWeight(step, weight, true);
}

void CTfxProgress::Start() {
    m_step = 0;
    m_done = 0;
    m_position = 0;
}

// Credits the step's full weight wherever the position stood, and must do so before m_step moves
// on. With weights 30 and 70, leaving step 0 at position 10 still makes m_done 30. Changing a
// finished step's weight later alters the total but not m_done.
void CTfxProgress::NextStep() {
    m_done += GetStepWeight(m_step);
    m_position = 0;
    ++m_step;
}

// The cap keeps a step from running into the next one's share; in a step without weight the
// position stays 0.
void CTfxProgress::SetPosition(DWORD value) {
    const DWORD weight = GetStepWeight(m_step);
    m_position = value < weight ? value : weight;
}

void CTfxProgress::Advance(DWORD value) {
    SetPosition(m_position + value);
}

DWORD CTfxProgress::StepPart(WORD percent) const {
    return static_cast<DWORD>(
        std::trunc(static_cast<double>(GetStepWeight(m_step)) * percent * 0.01));
}

void CTfxProgress::SetStepPercent(WORD percent) {
    SetPosition(StepPart(percent));
}

// Each share is truncated on its own: in a step of weight 7, two calls with 50 move 3 + 3 = 6.
void CTfxProgress::AddStepPercent(WORD percent) {
    Advance(StepPart(percent));
}

DWORD CTfxProgress::GetStepWeight(int step) const {
    return step >= 0 && static_cast<std::size_t>(step) < m_weights.size()
               ? m_weights[static_cast<std::size_t>(step)]
               : 0;
}

WORD CTfxProgress::GetPercent() const {
    if (m_total == 0) return 0;
    // Dividing in floating point avoids multiplying a 32-bit position by 100, which could
    // overflow.
    return static_cast<WORD>(static_cast<double>(GetAbsolutePosition()) / m_total * 100.0);
}

// Subclassing comes first, so that the paint forced by UpdateWindow already reaches this class and
// shows 0%.
CTfxProgressBar::CTfxProgressBar(HWND control) {
    SubclassWindow(control);
    Invalidate(TRUE);
    UpdateWindow();
}

void CTfxProgressBar::Update(const CTfxProgress& model) {
    if (model.GetPercent() == m_percent) return;
    m_model = &model;
    Invalidate(FALSE);
    // UpdateWindow sends WM_PAINT directly and returns after OnPaint has run, so m_model can be
    // reset on the next line.
    UpdateWindow();
    m_model = nullptr;
}

const MessageMap& CTfxProgressBar::GetMessageMap() const {
    static const MessageMap map(CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_PAINT, &CTfxProgressBar::OnPaint),
                                });
    return map;
}

BOOL CTfxProgressBar::PaintPart(HDC dc, const RECT& part, const RECT& client, HBRUSH brush,
                                COLORREF textColour, const char* text, int length) {
    FillRect(dc, &part, brush);
    HRGN clip = CreateRectRgnIndirect(&part);
    if (!clip) {
        TfxError("ERR_TFXGDIREGION");
        return FALSE;
    }
    SelectClipRgn(dc, clip);
    // SelectClipRgn works on a copy of the region, so this one can be deleted at once.
    DeleteObject(clip);
    SetTextColor(dc, textColour);
    // Both parts centre the text in the whole client area, so the two clipped pieces join into one
    // text.
    RECT textRect = client;
    DrawText(dc, text, length, &textRect, DT_CENTER | DT_TOP | DT_SINGLELINE);
    // The clip goes again, or it would also clip the next part's fill.
    SelectClipRgn(dc, nullptr);
    return TRUE;
}

void CTfxProgressBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    if (m_model) {
        m_percent = m_model->GetPercent();
        const DWORD total = m_model->GetTotal();
        // Position 25 of 100 in a client 200 pixels wide fills 50.
        m_filledWidth =
            total == 0
                ? 0
                : static_cast<WORD>(static_cast<float>(m_model->GetAbsolutePosition()) /
                                    static_cast<float>(total) * static_cast<float>(client.right));
    }
    // Room for the largest WORD, "65535%", and its NUL.
    char text[8];
    const int length = std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(m_percent));

    HBRUSH filled = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    HBRUSH rest = HandleFromWord<HBRUSH>(WordFromHandle(GetStockObject(WHITE_BRUSH)));
    if (!filled || !rest) {
        TfxError("ERR_TFXGDIGENERIC");
    } else {
        SetBkMode(dc, TRANSPARENT);
        const RECT done{0, 0, m_filledWidth, client.bottom};
        const RECT left{m_filledWidth, 0, client.right, client.bottom};
        if (PaintPart(dc, done, client, filled, GetSysColor(COLOR_CAPTIONTEXT), text, length))
            PaintPart(dc, left, client, rest, RGB(0, 0, 0), text, length);
    }
    // Only the solid brush is owned here; the white one is a stock object.
    if (filled) DeleteObject(filled);
    EndPaint(m_hWnd, &ps);
}
