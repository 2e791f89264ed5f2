// The index-file fixtures of the tests: the files tests/data/index/make_fixtures.py writes (at
// build time, into the build tree) and its manifest, which says what each file holds, what a
// writer is given to write the same bytes and where each count, length and offset field lies.
// Manifest texts are hex ("-" for empty).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace idxtest {

struct Field {
    size_t offset;
    int width;
    std::string what;
};

struct Section {
    std::string name;
    std::vector<std::vector<std::string>> lines;  // every line but the fields, split at tabs
    std::vector<Field> fields;

    // The lines whose first field is tag, without it.
    std::vector<std::vector<std::string>> Lines(const std::string& tag) const;
    // The second field of the first line tagged tag ("" when none).
    std::string Value(const std::string& tag) const;
};

class Fixtures {
public:
    static const Fixtures& Get();
    const Section& operator[](const std::string& name) const;
    // The host path of a fixture file, and its bytes.
    std::string Path(const std::string& name) const;
    std::string Bytes(const std::string& name) const;

private:
    std::string dir_;
    std::map<std::string, Section> sections_;
};

// "-" is empty; anything else pairs of hex digits.
std::string Unhex(const std::string& hex);
std::string Hex(const std::string& bytes);
// An entry's records in the manifest: each "=" and its hex, joined by ","; "-" for none.
std::vector<std::string> UnhexRecords(const std::string& field);
std::vector<std::string> Split(const std::string& text, char separator);

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

// The bytes with a little-endian field of width 1, 2 or 4 at offset set to value (cut to fit).
std::string WithField(std::string bytes, const Field& field, unsigned long long value);

}  // namespace idxtest
