// The scans behind FindMatches, one per instruction set, so that each can be
// checked against the others on any machine that runs it.
#pragma once

#include "core/colour_search.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ScanKernel { Portable, Sse2, Avx2 };

// Whether this build and this processor can run the kernel.
bool ScanKernelAvailable(ScanKernel kernel);

// The fastest available kernel; FindMatches uses it.
ScanKernel BestScanKernel();

const char* ScanKernelName(ScanKernel kernel);

// FindMatches with a chosen kernel; an unavailable one falls back to Portable.
std::vector<SearchHit> FindMatchesWith(ScanKernel kernel, const std::uint8_t* data,
                                       std::uint32_t length, const SearchQuery& query);

// Caps the memory a list of hits may take, so that tests can make a search run out of
// memory without allocating gigabytes; 0 goes back to the machine's physical memory.
// Returns the previous cap.
std::size_t SetHitMemoryLimit(std::size_t bytes);
