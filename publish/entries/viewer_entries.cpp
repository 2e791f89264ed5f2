// Entry strings of viewer frames and access-bar buttons (see viewer_entries.h).
#include "publish/entries/viewer_entries.h"

#include <vector>

namespace {

// Converts frame and access-button records to and from one-line entries joined by a separator
// byte. Both Parse methods cut the entry with Fields and overwrite only what the entry supplies,
// so a record's earlier values act as defaults. Text is joined without escaping, so a separator
// byte inside a name or caption would shift the later fields.
constexpr char kSeparator = '\x01';

// The leading optional sign and decimal digits; 0 when there are none.
short LeadingNumber(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at 1000000 keeps a long run of digits from overflowing the long.
        if (value > 1000000) value = 1000000;
    }
    return static_cast<short>(negative ? -value : value);
}

// The result has one element more than the entry has separators, so it is never empty: an empty
// entry gives one empty string, and a trailing separator gives an empty last field.
std::vector<std::string> Fields(const std::string& entry) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = entry.find(kSeparator, start);
        fields.push_back(entry.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::string& CViewerFrame::Format(std::string& result, CViewerFrame& frame) {
    if (frame.m_sizing == 0 || frame.m_size == 0) frame.m_size = -1;
    result = frame.m_name + kSeparator + std::to_string(frame.m_target) + kSeparator +
             std::to_string(frame.m_position) + kSeparator + std::to_string(frame.m_sizing) +
             kSeparator + std::to_string(frame.m_size);
    return result;
}

void CViewerFrame::Parse(const std::string& entry, CViewerFrame& frame) {
    const std::vector<std::string> f = Fields(entry);
    if (f.size() < 2) return;
    frame.m_name = f[0];
    short* numbers[] = {&frame.m_target, &frame.m_position, &frame.m_sizing};
    for (size_t i = 0; i < 3; ++i) {
        // A number is taken only when another separator follows it. An entry of a name, 1 and 2
        // sets the name and the target to 1 but leaves the position alone.
        if (f.size() < i + 3) return;
        *numbers[i] = LeadingNumber(f[i + 1]);
    }
    // The size is the rest after the fourth separator, separators and all.
    size_t pos = 0;
    // The loop above returned unless there were at least five fields, so all four searches
    // succeed.
    for (int i = 0; i < 4; ++i) pos = entry.find(kSeparator, pos) + 1;
    frame.m_size = LeadingNumber(entry.substr(pos));
}

std::string& CAccessNode::Format(std::string& result, const CAccessNode& node) {
    const std::string head = node.m_caption + kSeparator + node.m_status + kSeparator;
    switch (node.m_kind) {
        case kAccessText:
            result = head + "T" + kSeparator + node.m_nodeId;
            break;
        case kAccessMacro:
            result = head + "M" + kSeparator + node.m_macro;
            break;
        case kAccessIndex:
            result = head + "I" + kSeparator + node.m_index + kSeparator + node.m_indexName;
            break;
        default:
            break;
    }
    return result;
}

void CAccessNode::Parse(const std::string& entry, CAccessNode& node) {
    if (entry.empty()) return;
    // Each field passes through a buffer of 1024 bytes.
    std::vector<std::string> f = Fields(entry);
    for (std::string& s : f)
        if (s.size() > 1023) s.resize(1023);
    // The caption is set even from an entry without a separator.
    node.m_caption = f[0];
    if (f.size() > 1) node.m_status = f[1];
    if (f.size() < 3) return;
    if (f[2] == "T") {
        if (f.size() > 3) node.m_nodeId = f[3];
        // The kind is set even when its parameter is missing, and the strings of other kinds are
        // not cleared.
        node.m_kind = kAccessText;
    } else if (f[2] == "M") {
        if (f.size() > 3) node.m_macro = f[3];
        node.m_kind = kAccessMacro;
    } else if (f[2] == "I") {
        if (f.size() > 3) node.m_index = f[3];
        if (f.size() > 4) node.m_indexName = f[4];
        node.m_kind = kAccessIndex;
    }
}
