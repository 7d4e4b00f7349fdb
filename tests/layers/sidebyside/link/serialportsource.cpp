/*
 * Forwards open() to scenario(), so link/ code depends on sim/.
 */
#include "sim/scenarios.h"

int open() { return scenario(); }
