// The byte form in which tools/rc stores dialog templates, menus and accelerator tables, and its
// decoding at run time (templates.h). Little-endian; each form starts with a tag byte and a
// version byte; strings are a 16-bit length and their bytes. Decoding checks every length
// against the data and fails rather than read past it.
#pragma once

#include <string>

#include "platform/res/templates.h"

namespace qvres {

std::string EncodeDialog(const DialogTemplate& dialog);
std::string EncodeMenu(const MenuTemplate& menu);
std::string EncodeAccelerators(const AcceleratorTemplate& table);

bool DecodeDialog(const char* data, std::size_t size, DialogTemplate* out);
bool DecodeMenu(const char* data, std::size_t size, MenuTemplate* out);
bool DecodeAccelerators(const char* data, std::size_t size, AcceleratorTemplate* out);

}  // namespace qvres
