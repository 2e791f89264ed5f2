// The full-disk seam (see write_budget.h): budgets by host root, taken from by each write below
// it.
#include "platform/kernel/write_budget.h"

#include <algorithm>
#include <map>

namespace writebudget {
namespace {

std::map<std::string, long long>& Budgets() {
    static std::map<std::string, long long> budgets;
    return budgets;
}

bool Below(const std::string& path, const std::string& root) {
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || root.back() == '/' || path[root.size()] == '/');
}

}  // namespace

void Set(const std::string& hostRoot, long long bytes) {
    if (hostRoot.empty()) return;
    if (bytes < 0)
        Budgets().erase(hostRoot);
    else
        Budgets()[hostRoot] = bytes;
}

void ClearAll() {
    Budgets().clear();
}

std::size_t Take(const std::string& hostPath, std::size_t n) {
    // A root inside another sorts after it: the innermost budget is met first.
    for (auto it = Budgets().rbegin(); it != Budgets().rend(); ++it) {
        auto& [root, left] = *it;
        if (!Below(hostPath, root)) continue;
        const auto allowed =
            static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(n)));
        left -= static_cast<long long>(allowed);
        return allowed;
    }
    return n;
}

}  // namespace writebudget
