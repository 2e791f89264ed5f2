// The engine's style-table source (see style_table_source.h): the document opened with a rule
// context of its own, its style sheet read and the document closed unread.
#include "engine/style_table_source.h"

#include "engine/source_document.h"

namespace {

class ReaderStyleTableSource : public StyleTableSource {
public:
    // On failure only the message is set and the caller's list keeps its old entries; on success
    // the list is replaced and the message left alone.
    bool ReadParagraphStyles(LPCSTR rtfPath, std::vector<StyleTableEntry>* styles,
                             std::string* message) override {
        RuleContext* context = CreateRuleContext();
        if (!context) {
            *message = "Out of memory.";
            return false;
        }
        SourceDocument* document = OpenSourceDocument(context, rtfPath, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr);
        if (!document) {
            *message = GetRuleErrorText(context, nullptr, 0);
            DestroyRuleContext(context);
            return false;
        }
        styles->clear();
        for (const StyleEntry& style : document->styles) {
            // Skips the added style only when flag, number and name agree, so a document that
            // brought its own marker style still lists it.
            if (document->markerStyleAdded && style.number == document->markerStyle &&
                style.name == kMarkerStyleName)
                continue;
            styles->push_back({style.number, style.name});
        }
        // The document was opened on this context, so it is closed before the context is
        // destroyed.
        CloseSourceDocument(document, FALSE);
        DestroyRuleContext(context);
        return true;
    }
};

}  // namespace

StyleTableSource* EngineStyleTableSource() {
    // Built on the first call; it has no fields, so callers share no state, and they must not
    // delete it.
    static ReaderStyleTableSource source;
    return &source;
}
