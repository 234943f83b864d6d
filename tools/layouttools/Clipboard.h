#pragma once

// The layout tools hand their results to the developer as clipboard text.
// The window system's clipboard is the main thread's: from any other thread
// the text is queued for it.

#include <string>

void PutTextOnClipboard(const std::string& text);
// `text` with the XML specials (& < > " ') written as entities, for names
// that go into an attribute value.
std::string EscapeXmlAttribute(const std::string& text);
