// init.ini text read through the game's own reader, for the tests of its
// keys, lines and messages.
#ifndef INITEXT_H
#define INITEXT_H

#include <string>

#include "inputINI.h"

// Reads `text` as a whole init.ini into a copy of `start` (a record of
// zeros when none is given) and returns it. What the reader printed goes
// to *printed when asked for.
INIT parse_ini(const std::string& text, std::string* printed = nullptr, const INIT* start = nullptr);

#endif
