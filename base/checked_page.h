// The 32-byte carrier pages that carry a check word: crc16_compute of the
// page's other 30 bytes, low byte first, at the page's end (bytes 30-31,
// over 0-29: the key directory, the control value) or at its start (bytes
// 0-1, over 2-31: the page the generator state and main-key headers share).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CHECKED_PAGE_SIZE = 32;

enum class PageCheck { at_end, at_start };

// Writes the check word over the page's other bytes.
void checked_page_seal(std::uint8_t page[CHECKED_PAGE_SIZE], PageCheck where);

// Whether the check word matches the page's other bytes.
bool checked_page_intact(const std::uint8_t page[CHECKED_PAGE_SIZE], PageCheck where);
