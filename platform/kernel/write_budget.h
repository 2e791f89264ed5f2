// A test seam for a full disk: a budget of bytes on a host directory tree (a sandbox's drive).
// Every write the layer's file services make to a host file (DOS files, profiles, the link
// database's project file) asks how much of it the budget allows; a write the budget cannot hold
// writes what is left and then fails as a write to a full disk does (ENOSPC). No budget is set
// outside tests.
#pragma once

#include <cstddef>
#include <string>

namespace writebudget {

// Sets the budget of the tree below hostRoot to bytes; a negative number removes it.
void Set(const std::string& hostRoot, long long bytes);
void ClearAll();
// How many of n bytes a write to hostPath may make (n outside every budget); the bytes allowed
// are taken from the budget.
std::size_t Take(const std::string& hostPath, std::size_t n);

}  // namespace writebudget
