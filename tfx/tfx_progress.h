// Weighted progress: long work declares its steps with a weight each, moves inside the current
// step and on to the next, and CTfxProgress turns that into one percentage of the whole.
// CTfxProgressBar shows a model over an existing dialog control, which it subclasses: the filled
// part in the active caption's colour, the rest white, and the percentage written across both,
// in the caption-text colour over the filled part and in black over the rest.
#pragma once

#include <vector>

#include "platform/afx/afx_wnd.h"
#include "platform/core/wintypes.h"

class CTfxProgress {
public:
    CTfxProgress() = default;
    ~CTfxProgress() = default;

    // Removes every weight; the total becomes 0.
    void Clear();
    // A step beyond the last grows the array to step + 1 (steps between get weight 0); for an
    // existing step SetStepWeight replaces its weight and AddStepWeight adds to it. The total is
    // always the sum of the weights. FALSE, with ERR_TFXOUTOFMEMORY raised, when the array cannot
    // grow.
    BOOL SetStepWeight(int step, DWORD weight);
    BOOL AddStepWeight(int step, DWORD weight);

    // Step 0, nothing done.
    void Start();
    // The current step's weight is done; the position returns to 0 in the next step.
    void NextStep();
    // The position inside the current step, at most its weight.
    void SetPosition(DWORD value);
    void Advance(DWORD value);
    // The position as a share of the current step's weight, truncated.
    void SetStepPercent(WORD percent);
    void AddStepPercent(WORD percent);

    // 0 for a step that has no weight declared.
    DWORD GetStepWeight(int step) const;
    DWORD GetTotal() const { return m_total; }
    DWORD GetPosition() const { return m_position; }
    DWORD GetAbsolutePosition() const { return m_done + m_position; }
    // The absolute position as a percentage of the total, truncated; 0 when the total is 0.
    WORD GetPercent() const;
    int GetCurrentStep() const { return m_step; }
    int GetStepCount() const { return static_cast<int>(m_weights.size()); }

private:
    BOOL PutWeight(int step, DWORD weight, bool add);
    DWORD StepPart(WORD percent) const;

    std::vector<DWORD> m_weights;
    WORD m_step = 0;
    DWORD m_total = 0;
    DWORD m_done = 0;
    DWORD m_position = 0;
};

class CTfxProgressBar : public CWnd {
public:
    // Takes over the control (a child window of a dialog) and repaints it at once.
    explicit CTfxProgressBar(HWND control);
    ~CTfxProgressBar() override = default;

    // Repaints at once when the model's percent differs from the one shown; otherwise nothing.
    void Update(const CTfxProgress& model);

    WORD GetPercentShown() const { return m_percent; }
    WORD GetFilledWidth() const { return m_filledWidth; }

protected:
    const MessageMap& GetMessageMap() const override;

private:
    void OnPaint();
    // Fills part with the brush and draws the text across the whole client area, clipped to
    // part. FALSE when the clipping region cannot be made (ERR_TFXGDIREGION raised).
    BOOL PaintPart(HDC dc, const RECT& part, const RECT& client, HBRUSH brush, COLORREF textColour,
                   const char* text, int length);

    const CTfxProgress* m_model = nullptr;  // only during an update
    WORD m_filledWidth = 0;
    WORD m_percent = 0;
};
