/*
 * Includes a views/ header from cli/; show() just returns 0.
 */
#include "views/listwindow.h"

int show() { return 0; }
