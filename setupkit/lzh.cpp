// Descriptions of the codec's error codes.

#include "setupkit/lzh.h"

// Maps each codec error to a fixed phrase. The strings are literals, so the caller must not free
// or change them, and they stay valid for the whole run.
const char* LzhErrorText(LzhError error) {
    switch (error) {
        case LzhError::kNone:
            return "no error";
        case LzhError::kNoMemory:
            return "not enough memory for the codec";
        case LzhError::kReadFailed:
            return "the input could not be read";
        case LzhError::kWriteFailed:
            return "the output could not be written";
        case LzhError::kStopped:
            return "stopped by the caller";
        case LzhError::kBadTable:
            return "damaged stream: table size or symbol out of range";
        case LzhError::kIncompleteCode:
            return "damaged stream: code lengths do not form a complete code";
        case LzhError::kBadCodeLength:
            return "damaged stream: code length out of range";
        case LzhError::kBadDistance:
            return "damaged stream: match before the start of the data";
        case LzhError::kBadBlock:
            return "damaged stream: empty block";
        case LzhError::kTruncated:
            return "damaged stream: it ends before its data";
    }
    // Reached only for a value outside the enumeration. With no default label in the switch, a
    // compiler can warn when a new error has no text.
    return "unknown error";
}
