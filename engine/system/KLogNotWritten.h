#pragma once

// The one line on standard error for a log that is not written, said by the
// start-up when the log file cannot be opened and by the log itself (once
// per opened file) when a line cannot be written to it (a full disk):
// "<appName>: the log is not written (cannot write <path>: <reason>)".
void KLogReportNotWritten(const char* appName, const char* path, int error);
