// The stand-in for QVSTL320, the writer of a document's style file: an INI file whose section
// "ParagraphStyles" lists the document's paragraph styles, one key per style name with the style's
// number as its value. The calls take a handle from QVSTLREGISTER, and each failure leaves a code
// and a text as the handle's last error, which the problem record reads.
//
// The style names come from an RTF reader the layer does not have: a higher layer installs a
// StyleTableSource (the engine's, over its RTF reader) at start-up, and tests install it in their
// fixture. Without one, QVSTLREGISTER fails.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// One paragraph style of a document's style sheet.
struct StyleTableEntry {
    WORD number = 0;
    std::string name;  // Windows-1252
};

class StyleTableSource {
public:
    virtual ~StyleTableSource() = default;
    // The paragraph styles of the RTF document at rtfPath (a DOS path) in the order of its style
    // sheet: true, or false with the reader's message.
    virtual bool ReadParagraphStyles(LPCSTR rtfPath, std::vector<StyleTableEntry>* styles,
                                     std::string* message) = 0;
};

// Installs the source (null removes it); returns the one installed before.
StyleTableSource* SetStyleTableSource(StyleTableSource* source);

// The last error codes of the calls below.
constexpr SHORT kQvstlUnknownHandle = 1;  // the handle was never registered, or deregistered
constexpr SHORT kQvstlUnreadableRtf = 2;  // the text is the reader's message
constexpr SHORT kQvstlCannotWrite = 3;    // the style file could not be written
constexpr SHORT kQvstlNoSource = 4;       // QVSTLREGISTER without an installed source (handle 0)

// A new non-zero handle; 0 when no source is installed, with the last error on handle 0.
DWORD QVSTLREGISTER();
// Writes the style file of the RTF document rtfPath to outputPath: Windows-1252 text with CR LF
// line ends, "[ParagraphStyles]" and then "name=number" for each paragraph style in the sheet's
// order. A name already written (compared without case) is not written again, and a name the
// profile functions could not read back as that key (empty, holding "=", beginning with "[" or
// ";", or with a leading or trailing blank) is left out. The output is replaced whole or left as it
// was. Nonzero on success; 0 with the handle's last error.
BOOL QVSTLCREATESTYLEFILE(DWORD handle, LPCSTR rtfPath, LPCSTR outputPath);
// Forgets the handle and its last error; an unknown handle is harmless.
void QVSTLDEREGISTER(DWORD handle);

// The code of the last failure on handle (0 when none).
SHORT QVSTLLASTERRORCODE(DWORD handle);
// The text of the last failure on handle, cut to size - 1 bytes and NUL-terminated (empty when
// none). FALSE for a null buffer or a size below 1.
BOOL QVSTLLASTERRORMSG(DWORD handle, LPSTR buffer, int size);

// Records the last failure on handle (null text: empty); code 0 and a null text forget it.
void QvstlSetLastError(DWORD handle, SHORT code, LPCSTR text);
