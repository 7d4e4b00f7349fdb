#pragma once

#include "base/appcontext.h"

namespace zrm {

// Fills KTypeTable with the K-type reference voltages, -270 °C to 1370 °C.
void BuildThermocoupleTable(Tables& tables);

} // namespace zrm
