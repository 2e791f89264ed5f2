// The flat call layer over the writer: each entry point queues the generated form of its edit.
#include "engine/api_writer.h"

#include "engine/writer.h"

BOOL ApiAddStartMarker(Paragraph* paragraph, LPCSTR name) {
    return AddStartMarker(paragraph, name, 0, 1);
}
BOOL ApiAddEndMarker(Paragraph* paragraph, LPCSTR name) {
    return AddEndMarker(paragraph, name, 0, 1);
}
BOOL ApiAddViewMarker(Paragraph* paragraph, LPCSTR name) {
    return AddViewMarker(paragraph, name, 0, 1);
}
BOOL ApiAddHotword(Paragraph* paragraph, LONG start, LONG length, LPCSTR id) {
    AddHotword(paragraph, start, length, id, 0, 0);
    return 1;
}
