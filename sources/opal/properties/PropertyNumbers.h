// How a number that a document states is read, one rule for every reader of
// the packs, the user folder and the level files:
//   - an integer is a whole decimal number (Opal::ReadDecimalInt, engine/
//     system/StringUtils.h); where a document's form allows formulas (the
//     Integer and Float entries of a properties document) a formula the
//     formula reader reads counts too;
//   - an empty text, a text that is no such number (trailing junk, an
//     exponent, a base prefix) and a number past the int range state no
//     value: the reader names the document, the entry and the text as
//     written in one log line, the entry takes its default (it is left out
//     of the table, or the reader's own rule leaves the whole entry out),
//     and the rest of the document is read. A made-up 0 is never used or
//     saved back.
// The readers of properties (PropertiesParser), settings (OpalAppBase),
// coin amounts (PriceProperties), town prices (TownPrice) and level files
// (LevelFile) follow it.
#pragma once

#include "engine/system/KString.h"

namespace Opal {

// The reasons a number is left out, as the line words them.
inline constexpr const char* kNumberUnreadable = "which the reader cannot read";
inline constexpr const char* kNumberPastIntRange = "past the int range";

// Logs "ERROR: <document>: the <kind> '<name>' is <text>, <why>; the entry
// is left out", or "... '<name>' has no value; the entry is left out" for an
// empty text.
void LogNumberLeftOut(const KString& document, const char* kind, const KString& name, const KString& text,
                      const char* why);

}  // namespace Opal
