// The sandboxed drive of the index fuzz targets: a private C: in a fresh temporary directory
// (with WINDOWS and TEMP, where the readers look for their settings and temporary files), into
// which each input is written before a reader walks it. A walk that fails other than with the
// reader's own error stops the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/kernel/dos_namespace.h"
#include "tests/index_support/index_walk.h"

class FuzzDrive {
public:
    FuzzDrive() {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvidxfuzz-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~FuzzDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Writes the input as C:\name.
    void Put(const char* name, const uint8_t* data, size_t size) {
        std::ofstream(dir_ + "/" + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::string dir_;
};

inline void Check(const idxtest::WalkOutcome& outcome) {
    if (outcome.unexpected) {
        std::fprintf(stderr, "unexpected reader result: %s\n", outcome.what.c_str());
        std::abort();
    }
}
