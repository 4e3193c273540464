/*
 * Hands out a file's pieces from last to first while reading them in larger blocks. Pointers go
 * into the shared buffer, so a piece must be used before the next call, which may refill it.
 */
#include "shell/propsheet/office/backward_pieces.h"

#include "platform/file_read.h"
#include "platform/file_system.h"

namespace propsheet {

BackwardPieces::BackwardPieces(std::FILE* file, std::int64_t end, std::size_t piece_size, std::size_t pieces_per_read)
    : file_(file), start_(end), piece_size_(piece_size), pieces_per_read_(pieces_per_read) {}

bool BackwardPieces::refill() {
  // Bytes that make no whole piece at the file's start are never returned. With start_ 1000,
  // pieces of 64 and 4 per read, 256 bytes are read from offset 744.
  const std::int64_t whole = start_ / static_cast<std::int64_t>(piece_size_);
  if (whole <= 0) return false;
  const std::size_t count =
      whole < static_cast<std::int64_t>(pieces_per_read_) ? static_cast<std::size_t>(whole) : pieces_per_read_;
  const std::size_t bytes = count * piece_size_;
  start_ -= static_cast<std::int64_t>(bytes);
  buffer_.resize(bytes + piece_tail_room);
  if (!platform::file_seek(file_, start_, SEEK_SET)) return false;
  if (platform::read_some(file_, buffer_.data(), bytes) != bytes) return false;
  held_ = count;
  return true;
}

bool BackwardPieces::next(const std::uint8_t** piece) {
  if (held_ == 0 && !refill()) return false;
  --held_;
  *piece = buffer_.data() + held_ * piece_size_;
  return true;
}

}  // namespace propsheet
