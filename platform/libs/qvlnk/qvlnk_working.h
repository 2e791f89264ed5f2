// The working copy of an open link database: the stored lists (entries, nodes, hotwords,
// reference links) and the lists derived from them that the calls hand out by position (the
// hotwords with a node link to each node, the sources with a reference link to each node, every
// category in use), kept current as links change instead of rebuilt per call. Nodes, hotwords and
// the derived lists are FoldSeqs; the project file's Content converts to and from it on open and
// save. Every change of a hotword's link or of a reference link goes through the functions below,
// which keep the derived lists in step; keys are the upper-cased (Fold) forms.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/wintypes.h"
#include "platform/libs/qvlnk/qvlnk.h"
#include "platform/libs/qvlnk/qvlnk_fold_seq.h"
#include "platform/libs/qvlnk/qvlnk_internal.h"

namespace qvlnk {

struct Named {
    std::string fold, name;
};

// A source with reference links to one node, counted once per category holding the node.
struct SourceUse {
    std::string fold, name;
    size_t links = 0;
};

// A category name in use: its spelling in each source using it; the first source in (kind,
// source) order gives the spelling listed.
struct CategoryUse {
    std::string fold;
    std::map<std::pair<int, std::string>, std::string> spellings;
};

using SourceKey = std::pair<int, std::string>;  // (kind, source folded)

struct Working {
    std::map<std::pair<std::string, std::string>, EntryList> entries;
    FoldSeq<Node> nodes;
    FoldSeq<Hotword> hotwords;
    std::map<SourceKey, ReferenceSource> references;

    std::unordered_map<std::string, FoldSeq<Named>> linksTo;  // node -> hotwords linking to it
    std::map<SourceKey, FoldSeq<SourceUse>> referencesTo;     // (kind, node) -> sources
    FoldSeq<CategoryUse> categories;
};

Working FromContent(Content&& content);
Content ToContent(const Working& w);

bool IsNodeLink(BYTE type);
// The hotword's link as a line of the lists to its target: entered, dropped.
void LinkHotword(Working& w, const Hotword& hw);
void UnlinkHotword(Working& w, const Hotword& hw);
// A node newly in a category of the source, or taken out of one.
void LinkReference(Working& w, const SourceKey& key, const std::string& sourceName,
                   const std::string& node);
void UnlinkReference(Working& w, const SourceKey& key, const std::string& node);
// A category newly used by the source, or no longer.
void UseCategory(Working& w, const SourceKey& key, const std::string& category);
void UnuseCategory(Working& w, const SourceKey& key, const std::string& category);
// Removes a source with all its reference links.
void EraseSource(Working& w, const SourceKey& key);

}  // namespace qvlnk
