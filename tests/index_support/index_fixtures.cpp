// Reading the fixtures' manifest (see index_fixtures.h).
#include "tests/index_support/index_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace idxtest {

// Gives one part more than there are separators and keeps empty ones: "a,,b" becomes "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Digits are taken in pairs, and an odd last digit is dropped: "41422" gives "AB".
std::string Unhex(const std::string& hex) {
    if (hex == "-" || hex.empty()) return "";
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

std::vector<std::string> UnhexRecords(const std::string& field) {
    std::vector<std::string> out;
    if (field == "-") return out;
    // The first character of each part is the "=", so "=4142,=" gives "AB" and an empty record. An
    // empty part would make substr throw.
    for (const std::string& r : Split(field, ',')) out.push_back(Unhex(r.substr(1)));
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned, since a negative char would index outside digits. 0xA7
    // gives "a7".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string WithField(std::string bytes, const Field& field, unsigned long long value) {
    // The lowest byte goes first, so 0x1234 with width 2 is stored as 34 12. Bytes beyond the end
    // are skipped, and the length never changes.
    for (int i = 0; i < field.width && field.offset + i < bytes.size(); ++i)
        bytes[field.offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::vector<std::vector<std::string>> Section::Lines(const std::string& tag) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& line : lines)
        if (!line.empty() && line[0] == tag) out.emplace_back(line.begin() + 1, line.end());
    return out;
}

std::string Section::Value(const std::string& tag) const {
    // A line with the tag alone has no value and is passed over for a later one.
    for (const auto& line : lines)
        if (line.size() > 1 && line[0] == tag) return line[1];
    return "";
}

const Fixtures& Fixtures::Get() {
    // Read once and shared by the callers. If the manifest is missing the exception leaves the
    // object unset, and the next call tries again.
    static const Fixtures fixtures = [] {
        Fixtures f;
        f.dir_ = QV_INDEX_FIXTURES;
        std::ifstream in(f.dir_ + "/manifest.txt");
        if (!in) throw std::runtime_error("no fixture manifest in " + f.dir_);
        std::string line;
        Section* current = nullptr;
        while (std::getline(in, line)) {
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                const std::string name = line.substr(1, line.size() - 2);
                // Map elements stay where they are when others are added, so the pointer remains
                // good. A repeated heading continues its section.
                current = &f.sections_[name];
                current->name = name;
                continue;
            }
            if (!current || line.empty()) continue;
            std::vector<std::string> parts = Split(line, '\t');
            // A "field" line with another number of parts is kept as an ordinary line.
            if (parts[0] == "field" && parts.size() == 4)
                current->fields.push_back({std::stoul(parts[1]), std::stoi(parts[2]), parts[3]});
            else
                current->lines.push_back(std::move(parts));
        }
        return f;
    }();
    return fixtures;
}

const Section& Fixtures::operator[](const std::string& name) const {
    auto it = sections_.find(name);
    // Throws for an unknown name, where the map's own operator would quietly add an empty section.
    if (it == sections_.end()) throw std::runtime_error("no fixture " + name);
    return it->second;
}

std::string Fixtures::Path(const std::string& name) const {
    return dir_ + "/" + name;
}

std::string Fixtures::Bytes(const std::string& name) const {
    return ReadHostFile(Path(name));
}

}  // namespace idxtest
