// Readers of one reflection's reference scan (file 10) and broadened scan (file 11).
#pragma once

#include "records/context.h"
namespace granul {

// What the scan readers read and write.
GRANUL_CONTEXT(ScanContext, IO, INPT, RECRD9, RECRD7, RECRD2, CRCRD7, FILE, console, units, out);

void QUANRD(const ScanContext& cx);
void QUANRE(const ScanContext& cx);

}  // namespace granul
