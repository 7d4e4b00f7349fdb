/*
 * Declares logFormat(), the one function its callers here share.
 */
#pragma once

int logFormat();
