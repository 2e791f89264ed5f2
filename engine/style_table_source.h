// The engine's style-table source for the style-file library's stand-in (platform/libs/qvstl): a
// document's paragraph styles as the RTF reader's style sheet has them, without the marker style
// the reader adds to a document that lacks one. The program's start-up and the test fixtures
// install it with SetStyleTableSource(EngineStyleTableSource()).
#pragma once

#include "platform/libs/qvstl/qvstl.h"

// The one instance, which lives as long as the program.
StyleTableSource* EngineStyleTableSource();
