// What the engine's benchmarks share: a large document built from the corpus documents (the
// header of the first, then their bodies over and over up to the size asked for), the process's
// memory figures, and a scratch C: drive that holds the benchmark's files for its lifetime.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"

namespace qvbench {

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Offset of the first \pard at the outer group's level (where the body begins), or npos.
inline std::size_t BodyStart(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            if (depth == 1 && rtf.compare(i, 5, "\\pard") == 0 &&
                (i + 5 >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[i + 5]))))
                return i;
            ++i;  // the escaped character, or the control word's first letter
        }
    }
    return std::string::npos;
}

// A document of at least `size` bytes: the header of the first corpus document, then the
// bodies of the corpus documents over and over, then the closing brace. Empty when the corpus
// documents are missing.
inline std::string BuildDocument(std::size_t size) {
    static const char* const names[] = {
        "lo-styles-headings.rtf",  "lo-character-formats.rtf", "lo-markers-author.rtf",
        "lo-tables.rtf",           "lo-tabs-lists.rtf",        "lo-notes-fields.rtf",
        "lo-sections-headers.rtf", "lo-unicode.rtf",           "lo-long-paragraph.rtf",
        "lo-pictures.rtf",
    };
    std::string header;
    std::vector<std::string> bodies;
    for (const char* name : names) {
        const std::string rtf = ReadHostFile(std::string(QV_CORPUS_DIR) + "/" + name);
        const std::size_t start = BodyStart(rtf);
        const std::size_t end = rtf.rfind('}');
        if (start == std::string::npos || end == std::string::npos || end < start) continue;
        if (header.empty()) header = rtf.substr(0, start);
        bodies.push_back(rtf.substr(start, end - start));
    }
    if (header.empty()) return {};
    std::string document = header;
    while (document.size() < size)
        for (const auto& body : bodies) {
            document += body;
            if (document.size() >= size) break;
        }
    return document + "}\r\n";
}

// The host's figures for this process, in kB: the resident peak and the current size.
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A scratch C: drive holding the document as C:\BENCH.RTF, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string& document) {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvbench-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        std::ofstream(dir_ + "/BENCH.RTF", std::ios::binary) << document;
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~Scratch() {
        dosns::ResetMappings();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string HostFile() const { return dir_ + "/BENCH.RTF"; }
    // Writes a file into the drive's root.
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }
    void Remove(const std::string& name) const {
        std::error_code ec;
        std::filesystem::remove(dir_ + "/" + name, ec);
    }

private:
    std::string dir_;
};

}  // namespace qvbench
