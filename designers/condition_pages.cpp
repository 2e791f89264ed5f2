// The Contexts, Format, Font and Nodes pages over either kind of record (see condition_pages.h).
#include "designers/condition_pages.h"

#include <string>
#include <vector>

#include "designers/designer_ids.h"
#include "designers/list_editor.h"
#include "foundation/problem.h"

namespace {

// The fields of the two kinds of record the Format and Font pages edit.
template <typename Owner>
struct ConditionFields;

// Gives the Format and Font pages one set of names for the model functions of a hotword
// definition, so that the page templates need no case for the kind of record. The same static
// members must exist in each specialisation.
template <>
struct ConditionFields<HotwordDefinition> {
    // A page passes null for the masks it does not want: the Format page asks for the alignment
    // pair, the Font page for the format pair. The nulls written here stand for fields that
    // neither page shows.
    static void GetMasks(const HotwordDefinition* d, WORD* align, WORD* notAlign, WORD* required,
                         WORD* forbidden) {
        GetHotwordDefinitionFields(d, nullptr, nullptr, align, notAlign, nullptr, required,
                                   forbidden, nullptr, nullptr, nullptr);
    }
    static LONG CountSizes(const HotwordDefinition* d) { return CountDefinitionPointSizes(d); }
    static LONG GetSize(const HotwordDefinition* d, int n) {
        return GetDefinitionPointSize(d, n, nullptr);
    }
    static void InsertSize(HotwordDefinition* d, SHORT value) {
        InsertDefinitionPointSize(d, 0, value);
    }
    // Works on entry 0, so Store can empty the list by calling it until the count is zero, without
    // tracking an index while entries move.
    static void DeleteSize(HotwordDefinition* d) { DeleteDefinitionPointSize(d, 0); }
};

// The same members for a rule pattern, whose getter has fewer fields to skip.
template <>
struct ConditionFields<RulePattern> {
    static void GetMasks(const RulePattern* p, WORD* align, WORD* notAlign, WORD* required,
                         WORD* forbidden) {
        GetPatternFields(p, nullptr, nullptr, align, notAlign, required, forbidden);
    }
    static LONG CountSizes(const RulePattern* p) { return CountPatternPointSizes(p); }
    static LONG GetSize(const RulePattern* p, int n) { return GetPatternPointSize(p, n, nullptr); }
    static void InsertSize(RulePattern* p, SHORT value) { InsertPatternPointSize(p, 0, value); }
    static void DeleteSize(RulePattern* p) { DeletePatternPointSize(p, 0); }
};

// Ties one bit of a mask to the check box that shows it. The helpers below walk tables of these,
// so a new box needs a table row and no new code in them.
struct FlagBox {
    WORD bit;
    int id;
};

// The required and the excluded table use the same four bits with different controls, so the two
// masks have the same layout.
constexpr FlagBox kRequiredAlignBoxes[] = {{kAlignLeftBit, IDC_REQ_LEFT},
                                           {kAlignRightBit, IDC_REQ_RIGHT},
                                           {kAlignCentreBit, IDC_REQ_CENTRE},
                                           {kAlignJustifyBit, IDC_REQ_JUSTIFY}};
constexpr FlagBox kExcludedAlignBoxes[] = {{kAlignLeftBit, IDC_EXC_LEFT},
                                           {kAlignRightBit, IDC_EXC_RIGHT},
                                           {kAlignCentreBit, IDC_EXC_CENTRE},
                                           {kAlignJustifyBit, IDC_EXC_JUSTIFY}};
// Bold, italic, underline, double underline, small capitals, capitals, strike-through,
// superscript, subscript, outline, shadow and dotted underline; hidden has no box.
constexpr FlagBox kRequiredFontBoxes[] = {{0x1, 480},   {0x2, 481},   {0x4, 484},   {0x8, 485},
                                          {0x20, 482},  {0x40, 380},  {0x80, 483},  {0x100, 383},
                                          {0x200, 386}, {0x400, 387}, {0x800, 388}, {0x1000, 385}};
// Holds the same twelve bits in the same order as the required table. 0x10 is in neither, so a
// mask read back from the boxes does not contain it.
constexpr FlagBox kForbiddenFontBoxes[] = {{0x1, 389},   {0x2, 392},   {0x4, 391},   {0x8, 394},
                                           {0x20, 390},  {0x40, 393},  {0x80, 396},  {0x100, 395},
                                           {0x200, 398}, {0x400, 399}, {0x800, 400}, {0x1000, 397}};

// Builds a mask from the boxes that are checked: with 480 and 484 checked in the required font
// table the result is 0x1 | 0x4 = 0x5. It reads the check state only, so a disabled box that is
// still checked counts; callers that offer an "any" choice test that first.
template <size_t N>
WORD CheckedBits(const CWnd* page, const FlagBox (&boxes)[N]) {
    WORD bits = 0;
    for (const FlagBox& box : boxes) {
        if (page->IsDlgButtonChecked(box.id)) bits |= box.bit;
    }
    return bits;
}

// The reverse of CheckedBits. It writes each box in the table, clearing as well as checking, so
// nothing of the record shown before remains.
template <size_t N>
void CheckBits(CWnd* page, const FlagBox (&boxes)[N], WORD bits) {
    for (const FlagBox& box : boxes) page->CheckDlgButton(box.id, (bits & box.bit) ? 1 : 0);
}

// Changes only whether the boxes can be used and leaves their checks alone. A control missing from
// the dialog is skipped.
template <size_t N>
void EnableBoxes(CWnd* page, const FlagBox (&boxes)[N], BOOL enable) {
    for (const FlagBox& box : boxes) {
        if (CWnd* control = page->GetDlgItem(box.id)) control->EnableWindow(enable);
    }
}

template <size_t N>
bool IsBox(const FlagBox (&boxes)[N], UINT id) {
    for (const FlagBox& box : boxes) {
        if (static_cast<UINT>(box.id) == id) return true;
    }
    return false;
}

}  // namespace

// Builds a list's set of four model functions from one name, relying on the naming pattern: only
// the count function takes the plural. DefinitionNodeInclusion gives kDefinitionNodeInclusions,
// made of CountDefinitionNodeInclusions, GetDefinitionNodeInclusion, InsertDefinitionNodeInclusion
// and DeleteDefinitionNodeInclusion. A model function that breaks the pattern will not compile
// here.
#define QV_LIST(Owner, Name) \
    const ModelList<Owner> k##Name##s = {&Count##Name##s, &Get##Name, &Insert##Name, &Delete##Name};
QV_LIST(HotwordDefinition, DefinitionInclusionRule)
QV_LIST(HotwordDefinition, DefinitionExclusionRule)
QV_LIST(HotwordDefinition, DefinitionNearExclusionRule)
QV_LIST(HotwordDefinition, DefinitionNodeInclusion)
QV_LIST(HotwordDefinition, DefinitionNodeExclusion)
QV_LIST(HotwordDefinition, DefinitionStyleInclusion)
QV_LIST(HotwordDefinition, DefinitionStyleExclusion)
QV_LIST(RulePattern, PatternInclusionRule)
QV_LIST(RulePattern, PatternExclusionRule)
QV_LIST(RulePattern, PatternNearExclusionRule)
QV_LIST(StructureRule, RuleNodeInclusion)
QV_LIST(StructureRule, RuleNodeExclusion)
#undef QV_LIST

// Contexts.

template <typename Owner>
CContextsPage<Owner>::CContextsPage(LPCSTR key, CRulePageHost* sheet, ModelList<Owner> inclusions,
                                    ModelList<Owner> exclusions)
    : CRulePage(key, IDD_CONTEXTS, sheet), m_inclusions(inclusions), m_exclusions(exclusions) {}

// The map is a static local, so each instantiation of the template builds its own on the first
// call and keeps it. CQvPropertyPage's map is passed in as the one to build on.
template <typename Owner>
const MessageMap& CContextsPage<Owner>::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_INCLUSION_CONTEXTS, EN_CHANGE, &CContextsPage::OnChange),
            OnNotify(IDC_EXCLUSION_CONTEXTS, EN_CHANGE, &CContextsPage::OnChange),
            OnNotify(IDC_INCLUSION_LIST, BN_CLICKED, &CContextsPage::OnEditInclusions),
            OnNotify(IDC_EXCLUSION_LIST, BN_CLICKED, &CContextsPage::OnEditExclusions),
            OnNotify(IDC_INCLUSION_PATTERN, BN_CLICKED, &CContextsPage::OnInclusionPattern),
            OnNotify(IDC_EXCLUSION_PATTERN, BN_CLICKED, &CContextsPage::OnExclusionPattern),
        });
    return map;
}

// Which lists are shown depends on the two ModelLists given to the constructor, so this code
// serves definitions and patterns alike. Without a current item null is passed on to
// ShowModelList.
template <typename Owner>
void CContextsPage<Owner>::Load() {
    const Owner* item = CurrentItem();
    ShowModelList(IDC_INCLUSION_CONTEXTS, item, m_inclusions);
    ShowModelList(IDC_EXCLUSION_CONTEXTS, item, m_exclusions);
}

// If the page's window was not created there are no edit fields to read, so the record keeps the
// lists it has. Without this check, saving a sheet whose page was not opened would work from
// missing controls.
template <typename Owner>
void CContextsPage<Owner>::Store(Owner* owner) {
    if (!Exists()) return;
    StoreModelList(IDC_EXCLUSION_CONTEXTS, owner, m_exclusions);
    StoreModelList(IDC_INCLUSION_CONTEXTS, owner, m_inclusions);
}

template <typename Owner>
void CContextsPage<Owner>::OnChange() {
    MarkModified();
}

// Shared by both list buttons; id names the edit field whose text is edited. When EditList returns
// false the pending problem is shown to the user.
template <typename Owner>
void CContextsPage<Owner>::EditContexts(int id) {
    if (!EditList(id, kListPatterns, "Edit Context List")) ShowProblem();
}

template <typename Owner>
void CContextsPage<Owner>::OnEditInclusions() {
    EditContexts(IDC_INCLUSION_CONTEXTS);
}

template <typename Owner>
void CContextsPage<Owner>::OnEditExclusions() {
    EditContexts(IDC_EXCLUSION_CONTEXTS);
}

// Passes both the field that belongs to the inclusions and the button that was pressed; the
// exclusion handler does the same with its own pair.
template <typename Owner>
void CContextsPage<Owner>::OnInclusionPattern() {
    ShowPatterns(IDC_INCLUSION_CONTEXTS, IDC_INCLUSION_PATTERN);
}

template <typename Owner>
void CContextsPage<Owner>::OnExclusionPattern() {
    ShowPatterns(IDC_EXCLUSION_CONTEXTS, IDC_EXCLUSION_PATTERN);
}

// Format.

template <typename Owner>
CFormatPage<Owner>::CFormatPage(LPCSTR key, CRulePageHost* sheet)
    : CRulePage(key, IDD_FORMAT, sheet) {}

// The required boxes have a handler of their own because a click there must also move the "any /
// only" choice. The excluded boxes have no such choice and share the plain change handler with the
// size field.
template <typename Owner>
const MessageMap& CFormatPage<Owner>::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_ALIGN_ANY, BN_CLICKED, &CFormatPage::OnAny),
            OnNotify(IDC_ALIGN_ONLY, BN_CLICKED, &CFormatPage::OnOnly),
            OnNotify(IDC_REQ_LEFT, BN_CLICKED, &CFormatPage::OnRequiredBox),
            OnNotify(IDC_REQ_RIGHT, BN_CLICKED, &CFormatPage::OnRequiredBox),
            OnNotify(IDC_REQ_CENTRE, BN_CLICKED, &CFormatPage::OnRequiredBox),
            OnNotify(IDC_REQ_JUSTIFY, BN_CLICKED, &CFormatPage::OnRequiredBox),
            OnNotify(IDC_EXC_LEFT, BN_CLICKED, &CFormatPage::OnChange),
            OnNotify(IDC_EXC_RIGHT, BN_CLICKED, &CFormatPage::OnChange),
            OnNotify(IDC_EXC_CENTRE, BN_CLICKED, &CFormatPage::OnChange),
            OnNotify(IDC_EXC_JUSTIFY, BN_CLICKED, &CFormatPage::OnChange),
            OnNotify(IDC_POINT_SIZES, EN_CHANGE, &CFormatPage::OnChange),
            OnNotify(IDC_POINT_SIZE_LIST, BN_CLICKED, &CFormatPage::OnEditSizes),
        });
    return map;
}

// A required mask of zero stands for "any alignment", so the radio buttons are derived from the
// mask and not stored. With no current item both masks stay 0 and the size list is empty, which
// shows as "any" with the required boxes disabled.
template <typename Owner>
void CFormatPage<Owner>::Load() {
    const Owner* item = CurrentItem();
    WORD required = 0;
    WORD excluded = 0;
    std::vector<std::string> sizes;
    if (item) {
        // The two nulls are the font masks, which belong to the Font page.
        ConditionFields<Owner>::GetMasks(item, &required, &excluded, nullptr, nullptr);
        const LONG count = ConditionFields<Owner>::CountSizes(item);
        for (LONG i = 0; i < count; ++i)
            sizes.push_back(std::to_string(ConditionFields<Owner>::GetSize(item, i)));
    }
    CheckBits(this, kRequiredAlignBoxes, required);
    CheckBits(this, kExcludedAlignBoxes, excluded);
    SetCheck(IDC_ALIGN_ONLY, required != 0);
    SetCheck(IDC_ALIGN_ANY, required == 0);
    EnableRequired(required != 0);
    ShowList(IDC_POINT_SIZES, sizes);
}

template <typename Owner>
void CFormatPage<Owner>::EnableRequired(BOOL enable) {
    EnableBoxes(this, kRequiredAlignBoxes, enable);
}

// Answers from the record while the page has no window and from the controls once it has one, so
// the caller gets a valid mask whether or not the page was opened. With neither window nor item
// the result is 0.
template <typename Owner>
WORD CFormatPage<Owner>::GetRequiredAlignments() {
    if (!Exists()) {
        WORD required = 0;
        if (const Owner* item = CurrentItem())
            ConditionFields<Owner>::GetMasks(item, &required, nullptr, nullptr, nullptr);
        return required;
    }
    // "Any" is tested first because its handler disables the required boxes without clearing them:
    // with left still checked and "any" chosen, the result must be 0 and not the left bit.
    return IsChecked(IDC_ALIGN_ANY) ? 0 : CheckedBits(this, kRequiredAlignBoxes);
}

// Works like GetRequiredAlignments, but the excluded boxes have no "any" choice, so their checks
// are the whole answer.
template <typename Owner>
WORD CFormatPage<Owner>::GetExcludedAlignments() {
    if (!Exists()) {
        WORD excluded = 0;
        if (const Owner* item = CurrentItem())
            ConditionFields<Owner>::GetMasks(item, nullptr, &excluded, nullptr, nullptr);
        return excluded;
    }
    return CheckedBits(this, kExcludedAlignBoxes);
}

// Writes only the point sizes. The alignment masks do not pass through here; they are fetched with
// the two getters above.
template <typename Owner>
void CFormatPage<Owner>::Store(Owner* owner) {
    if (!Exists() || !owner) return;
    while (ConditionFields<Owner>::CountSizes(owner) > 0) ConditionFields<Owner>::DeleteSize(owner);
    // The old sizes are gone by now, so the field's text replaces the list and is not added to it.
    // An empty field leaves the record without sizes.
    for (const std::string& piece : ListPieces(IDC_POINT_SIZES))
        ConditionFields<Owner>::InsertSize(owner, ParseRuleNumber(piece));
}

// Leaves the checks in place, so going back to "only" brings back the earlier selection.
// GetRequiredAlignments ignores them in the meantime.
template <typename Owner>
void CFormatPage<Owner>::OnAny() {
    EnableRequired(FALSE);
}

template <typename Owner>
void CFormatPage<Owner>::OnOnly() {
    EnableRequired(TRUE);
}

// Checking a required alignment implies "only these", so the choice is moved there. Both radio
// buttons are set because setting one from code does not by itself clear the other.
template <typename Owner>
void CFormatPage<Owner>::OnRequiredBox() {
    SetCheck(IDC_ALIGN_ONLY, TRUE);
    SetCheck(IDC_ALIGN_ANY, FALSE);
    MarkModified();
}

template <typename Owner>
void CFormatPage<Owner>::OnChange() {
    MarkModified();
}

// Sizes are edited as a plain list, while the Contexts and Nodes pages pass the kinds for patterns
// and nodes.
template <typename Owner>
void CFormatPage<Owner>::OnEditSizes() {
    EditList(IDC_POINT_SIZES, kListPlain, "Edit Point Size List");
}

// Font.

template <typename Owner>
CFontPage<Owner>::CFontPage(LPCSTR key, CRulePageHost* sheet) : CRulePage(key, IDD_FONT, sheet) {}

// The boxes are caught by two ranges of ids instead of one entry each. The first range also covers
// 381, 382 and 384, which are in neither font table, so the handler has to check the id. A new box
// with an id outside these ranges needs an entry here as well as a table row.
template <typename Owner>
const MessageMap& CFontPage<Owner>::GetMessageMap() const {
    static const MessageMap map(CQvPropertyPage::GetMessageMap(),
                                {
                                    OnNotify(IDC_FONT_ANY, BN_CLICKED, &CFontPage::OnAny),
                                    OnNotify(IDC_FONT_ONLY, BN_CLICKED, &CFontPage::OnOnly),
                                    OnCommandEx(380, 400, &CFontPage::OnBoxCommand),
                                    OnCommandEx(480, 485, &CFontPage::OnBoxCommand),
                                });
    return map;
}

// Follows the Format page's rule: a required mask of zero means "any font" and disables the
// required boxes. The forbidden boxes stay usable in both cases. With no current item both masks
// are 0.
template <typename Owner>
void CFontPage<Owner>::Load() {
    WORD required = 0;
    WORD forbidden = 0;
    if (const Owner* item = CurrentItem())
        ConditionFields<Owner>::GetMasks(item, nullptr, nullptr, &required, &forbidden);
    CheckBits(this, kRequiredFontBoxes, required);
    CheckBits(this, kForbiddenFontBoxes, forbidden);
    SetCheck(IDC_FONT_ONLY, required != 0);
    SetCheck(IDC_FONT_ANY, required == 0);
    EnableRequired(required != 0);
}

template <typename Owner>
void CFontPage<Owner>::EnableRequired(BOOL enable) {
    EnableBoxes(this, kRequiredFontBoxes, enable);
}

// As on the Format page, the record answers until the window exists. After that "any" gives 0,
// even if disabled boxes are still checked.
template <typename Owner>
WORD CFontPage<Owner>::GetRequiredFormats() {
    if (!Exists()) {
        WORD required = 0;
        if (const Owner* item = CurrentItem())
            ConditionFields<Owner>::GetMasks(item, nullptr, nullptr, &required, nullptr);
        return required;
    }
    return IsChecked(IDC_FONT_ANY) ? 0 : CheckedBits(this, kRequiredFontBoxes);
}

// Needs no test of the "any" choice, since that choice concerns only the required formats.
template <typename Owner>
WORD CFontPage<Owner>::GetForbiddenFormats() {
    if (!Exists()) {
        WORD forbidden = 0;
        if (const Owner* item = CurrentItem())
            ConditionFields<Owner>::GetMasks(item, nullptr, nullptr, nullptr, &forbidden);
        return forbidden;
    }
    return CheckedBits(this, kForbiddenFontBoxes);
}

// Only disables the boxes; their checks survive until Load sets them again or the user changes
// them.
template <typename Owner>
void CFontPage<Owner>::OnAny() {
    EnableRequired(FALSE);
}

template <typename Owner>
void CFontPage<Owner>::OnOnly() {
    EnableRequired(TRUE);
}

// Returns FALSE for an id inside the mapped ranges that is not one of the boxes, which leaves the
// command unhandled here: 381 is passed over, 380 marks the page as modified.
template <typename Owner>
BOOL CFontPage<Owner>::OnBoxCommand(UINT id) {
    if (!IsBox(kRequiredFontBoxes, id) && !IsBox(kForbiddenFontBoxes, id)) return FALSE;
    MarkModified();
    return TRUE;
}

// Nodes.

template <typename Owner>
CNodesPage<Owner>::CNodesPage(LPCSTR key, CRulePageHost* sheet, ModelList<Owner> inclusions,
                              ModelList<Owner> exclusions)
    : CRulePage(key, IDD_NODES, sheet), m_inclusions(inclusions), m_exclusions(exclusions) {}

// Both edit fields report changes to one handler, while each list button needs its own because the
// handler receives no id.
template <typename Owner>
const MessageMap& CNodesPage<Owner>::GetMessageMap() const {
    static const MessageMap map(
        CQvPropertyPage::GetMessageMap(),
        {
            OnNotify(IDC_NODE_INCLUSIONS, EN_CHANGE, &CNodesPage::OnChange),
            OnNotify(IDC_NODE_EXCLUSIONS, EN_CHANGE, &CNodesPage::OnChange),
            OnNotify(IDC_NODE_INCLUSION_LIST, BN_CLICKED, &CNodesPage::OnEditInclusions),
            OnNotify(IDC_NODE_EXCLUSION_LIST, BN_CLICKED, &CNodesPage::OnEditExclusions),
        });
    return map;
}

// The lists come from the constructor, which lets this one page serve definitions and structure
// rules.
template <typename Owner>
void CNodesPage<Owner>::Load() {
    const Owner* item = CurrentItem();
    ShowModelList(IDC_NODE_INCLUSIONS, item, m_inclusions);
    ShowModelList(IDC_NODE_EXCLUSIONS, item, m_exclusions);
}

// Has the same guard as the Contexts page: with no window there is nothing to read, and the
// record's node lists stay as they are.
template <typename Owner>
void CNodesPage<Owner>::Store(Owner* owner) {
    if (!Exists()) return;
    StoreModelList(IDC_NODE_EXCLUSIONS, owner, m_exclusions);
    StoreModelList(IDC_NODE_INCLUSIONS, owner, m_inclusions);
}

template <typename Owner>
void CNodesPage<Owner>::OnChange() {
    MarkModified();
}

// Edits the field's text with the list kind for nodes; the record itself changes only when Store
// runs.
template <typename Owner>
void CNodesPage<Owner>::OnEditInclusions() {
    EditList(IDC_NODE_INCLUSIONS, kListNodes, "Edit Node List");
}

template <typename Owner>
void CNodesPage<Owner>::OnEditExclusions() {
    EditList(IDC_NODE_EXCLUSIONS, kListNodes, "Edit Node List");
}

// The member bodies are in this source file and not in the header, so other files can link only
// against the pairs of page and record named here. Using a page with another record type needs a
// new line, and for the Format and Font pages also a ConditionFields specialisation.
template class CContextsPage<HotwordDefinition>;
template class CContextsPage<RulePattern>;
template class CFormatPage<HotwordDefinition>;
template class CFormatPage<RulePattern>;
template class CFontPage<HotwordDefinition>;
template class CFontPage<RulePattern>;
template class CNodesPage<HotwordDefinition>;
template class CNodesPage<StructureRule>;
