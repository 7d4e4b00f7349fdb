/*
 * Declares scenario() for callers in other folders, such as link/.
 */
#pragma once

int scenario();
