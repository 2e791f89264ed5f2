// The link database's working copy as it lives in memory, and the loading and storing of it in
// the project file (qvlnk_file.cpp). Lists are held in the order the calls hand them out: nodes
// and hotwords sorted by their case-folded ids, entry values and reference categories and nodes
// in the order added. Keys of the look-up maps are the Windows-1252 upper-case forms.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/wintypes.h"

namespace qvlnk {

struct EntryList {
    std::string section, key;  // spelling first stored
    std::vector<std::string> values;
};

struct Node {
    std::string fold;  // the id upper-cased: the sort and look-up key
    std::string id, name;
    WORD flags = 0;
};

struct Hotword {
    std::string fold;
    std::string id;
    BYTE type = 0;
    std::string target;
    WORD flags = 0;
};

struct Category {
    std::string name;
    std::vector<std::string> nodes;
};

struct ReferenceSource {
    int kind = 0;
    std::string source;
    std::vector<Category> categories;
};

struct Content {
    std::map<std::pair<std::string, std::string>, EntryList> entries;   // (section, key) folded
    std::vector<Node> nodes;                                            // sorted by fold
    std::vector<Hotword> hotwords;                                      // sorted by fold
    std::map<std::pair<int, std::string>, ReferenceSource> references;  // (kind, source folded)
};

std::string Fold(const std::string& text);

// Reads the project file at hostPath into content. 0, or an error code with its message.
SHORT LoadProjectFile(const std::string& hostPath, const std::string& dosPath, Content& content,
                      std::string& message);
// Writes content to hostPath through a temporary file beside it and a rename. 0, or an error
// code with its message; on failure the file at hostPath is untouched.
SHORT SaveProjectFile(const std::string& hostPath, const std::string& dosPath,
                      const Content& content, std::string& message);

}  // namespace qvlnk
