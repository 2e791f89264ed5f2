// Writes a compiled model as C++: constant tables in the layout platform/res/res_table.h declares,
// and a static initializer that registers them with the run-time lookup when the program starts.
// Also writes the dependency file the build uses to recompile when an included header changes.
#pragma once

#include <string>
#include <vector>

#include "tools/rc/model.h"

namespace rc {

std::string WriteTables(const Model& model, const std::string& tableName,
                        const std::vector<std::string>& scripts);
std::string WriteDepfile(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace rc
