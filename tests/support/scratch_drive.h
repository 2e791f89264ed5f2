// A private C: drive for a fuzz target or a benchmark: a fresh temporary directory (with WINDOWS
// and TEMP, where the readers look for their settings and temporary files) mapped as C:, removed
// when the object goes, so that a run never touches the user's own drive. A fuzz target writes
// each input into it before a reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/kernel/dos_namespace.h"

class ScratchDrive {
public:
    ScratchDrive() {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvfuzz-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~ScratchDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    // The host path of a file in the drive's root.
    std::string Host(const std::string& name) const { return dir_ + "/" + name; }
    // Writes the input as C:\name.
    void Put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(Host(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Writes the input as C:\IN.RTF, the document the engine's targets read.
    void PutInput(const std::uint8_t* data, std::size_t size) const { Put("IN.RTF", data, size); }

private:
    std::string dir_;
};
