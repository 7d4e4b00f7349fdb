/*
 * Passes on logFormat()'s result unchanged, reaching it through its header.
 */
#include "files/logformat.h"

int openCommand() { return logFormat(); }
