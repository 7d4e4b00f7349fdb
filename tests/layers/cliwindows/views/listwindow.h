/*
 * Declares ListWindow by name alone, so includers get an incomplete type.
 */
#pragma once

class ListWindow;
