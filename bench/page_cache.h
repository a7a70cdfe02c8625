#pragma once

#include <string>

namespace kestrama::bench {

// This machine evicts page cache that sits idle for about a minute, so every measurement
// warms what it is about to read right before it starts: the program and the tool it is
// held against then both read from memory.

// Reads every directory below root and the status of every entry (what a scan reads).
void warmMetadata(const std::string& root);
// The same, and reads every regular file's contents as well.
void warmContents(const std::string& root);
// Reads one file's contents.
void warmFile(const std::string& path);

}  // namespace kestrama::bench
