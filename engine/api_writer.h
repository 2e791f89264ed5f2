// The engine's flat call layer for the writer: generated markers and hotwords queued on a
// paragraph handed out by the reader's entry points (engine/engine_api.h).
#pragma once

#include "engine/paragraph.h"
#include "platform/core/wintypes.h"

// A generated marker paragraph queued before the paragraph (or its table row); 0 when the
// paragraph has already been written out.
BOOL ApiAddStartMarker(Paragraph* paragraph, LPCSTR name);
BOOL ApiAddEndMarker(Paragraph* paragraph, LPCSTR name);
BOOL ApiAddViewMarker(Paragraph* paragraph, LPCSTR name);
// A generated hotword over visible characters [start, start + length); answers 1.
BOOL ApiAddHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR id);
