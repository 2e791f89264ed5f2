// CRC-16 of the LHA format, kept for every member of the setup archive and checked when a member
// is extracted: polynomial 0xA001 (bit-reflected 0x8005), initial value 0, no final inversion,
// computed byte by byte through a 256-entry table built once.
#pragma once

#include "platform/core/wintypes.h"

// Builds the table on the first call and answers it (256 entries); later calls answer the same
// table. Safe to call any number of times.
const WORD* MakeCrc16Table();

// Adds size bytes to a running CRC and answers the new value; start a stream with crc = 0.
WORD UpdateCrc16(WORD crc, const BYTE* data, DWORD size);
