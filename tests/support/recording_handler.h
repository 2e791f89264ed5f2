// An error handler for tests that records every raise (key and arguments as given) and every
// OnError (key and message at that moment), pushed as the current handler while it lives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tfx/tfx_error.h"

namespace tfxtest {

struct Raised {
    std::string key;
    std::optional<std::string> a1, a2, a3;  // nullopt for a null argument
};

struct Reported {
    std::string key, text;
    bool operator==(const Reported&) const = default;
};

class RecordingHandler : public CTfxError {
public:
    explicit RecordingHandler(WORD flags = 0) : CTfxError(flags) {}

    void Error(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3) override {
        raised.push_back({key, Opt(a1), Opt(a2), Opt(a3)});
        CTfxError::Error(key, a1, a2, a3);
    }
    void OnError() override {
        reported.push_back({GetKey(), GetText()});
        CTfxError::OnError();
    }

    std::vector<Raised> raised;
    std::vector<Reported> reported;

private:
    static std::optional<std::string> Opt(LPCSTR s) {
        return s ? std::optional<std::string>(s) : std::nullopt;
    }
};

// Pushes a recording handler for the test's lifetime.
class PushedHandler {
public:
    RecordingHandler handler;

private:
    CTfxErrorScope scope_{&handler};
};

}  // namespace tfxtest
