// The working copy's conversions from and to the project file's content, and the upkeep of its
// derived lists.
#include "platform/libs/qvlnk/qvlnk_working.h"

#include <algorithm>

#include "platform/libs/qvlnk/qvlnk.h"

namespace qvlnk {

// Converts between the sorted lists of the file's Content and the working copy, and maintains
// three derived indexes: hotwords per target node, sources per (kind, node), and spellings per
// category. FromContent moves the stored lists in, then enters each link through the same Link and
// Use functions that serve later edits. The Unlink and Unuse functions reverse them and drop an
// index entry once nothing is left in it. ToContent copies just the stored lists, since the
// derived ones can be rebuilt from them.
bool IsNodeLink(BYTE type) {
    return type == QVLNK_LINK_JUMP || type == QVLNK_LINK_FLIP || type == QVLNK_LINK_POPUP ||
           type == QVLNK_LINK_FLOATING;
}

void LinkHotword(Working& w, const Hotword& hw) {
    if (IsNodeLink(hw.type)) w.linksTo[Fold(hw.target)].insert(Named{hw.fold, hw.id});
}

// The type and target in hw choose the list to erase from, so call this before changing either
// field, with the values it was linked with.
void UnlinkHotword(Working& w, const Hotword& hw) {
    if (!IsNodeLink(hw.type)) return;
    auto it = w.linksTo.find(Fold(hw.target));
    if (it == w.linksTo.end()) return;
    it->second.erase(hw.fold);
    if (it->second.empty()) w.linksTo.erase(it);
}

void LinkReference(Working& w, const SourceKey& key, const std::string& sourceName,
                   const std::string& node) {
    auto [use, added] =
        w.referencesTo[{key.first, Fold(node)}].insert(SourceUse{key.second, sourceName, 0});
    // A source that holds the node in two categories gets one line with links 2. The first
    // UnlinkReference lowers it to 1 and keeps the line; the second removes it.
    ++use->links;
}

void UnlinkReference(Working& w, const SourceKey& key, const std::string& node) {
    auto it = w.referencesTo.find({key.first, Fold(node)});
    if (it == w.referencesTo.end()) return;
    SourceUse* use = it->second.find(key.second);
    if (!use || --use->links > 0) return;
    it->second.erase(key.second);
    if (it->second.empty()) w.referencesTo.erase(it);
}

void UseCategory(Working& w, const SourceKey& key, const std::string& category) {
    std::string fold = Fold(category);
    auto [use, added] = w.categories.insert(CategoryUse{fold, {}});
    use->spellings.emplace(key, category);
}

void UnuseCategory(Working& w, const SourceKey& key, const std::string& category) {
    std::string fold = Fold(category);
    CategoryUse* use = w.categories.find(fold);
    if (!use) return;
    use->spellings.erase(key);
    if (use->spellings.empty()) w.categories.erase(fold);
}

void EraseSource(Working& w, const SourceKey& key) {
    auto it = w.references.find(key);
    if (it == w.references.end()) return;
    for (const Category& c : it->second.categories) {
        for (const std::string& node : c.nodes) UnlinkReference(w, key, node);
        UnuseCategory(w, key, c.name);
    }
    // Comes last because the loop above reads the categories out of this very entry.
    w.references.erase(it);
}

Working FromContent(Content&& content) {
    Working w;
    w.entries = std::move(content.entries);
    w.nodes.assign(std::move(content.nodes));
    w.hotwords.assign(std::move(content.hotwords));
    w.references = std::move(content.references);
    w.hotwords.forEach([&](const Hotword& hw) { LinkHotword(w, hw); });
    for (const auto& [key, rs] : w.references)
        for (const Category& c : rs.categories) {
            UseCategory(w, key, c.name);
            for (const std::string& node : c.nodes) LinkReference(w, key, rs.source, node);
        }
    return w;
}

Content ToContent(const Working& w) {
    Content c;
    c.entries = w.entries;
    c.nodes.reserve(w.nodes.size());
    w.nodes.forEach([&](const Node& n) { c.nodes.push_back(n); });
    c.hotwords.reserve(w.hotwords.size());
    w.hotwords.forEach([&](const Hotword& hw) { c.hotwords.push_back(hw); });
    c.references = w.references;
    return c;
}

}  // namespace qvlnk
