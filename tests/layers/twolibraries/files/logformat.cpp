/*
 * Defines logFormat(), which returns the constant 1, behind its header.
 */
#include "files/logformat.h"

int logFormat() { return 1; }
