// A file's fixed-size pieces, from a given end towards its start, read
// through one buffer of many pieces: a million pieces cost a few hundred
// reads, not a million seeks and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace propsheet {

class BackwardPieces {
 public:
  static constexpr std::size_t piece_tail_room = 16;

  // Pieces of `piece_size` bytes ending at `end`, `end - piece_size`, ...,
  // while a whole piece is left before them; `pieces_per_read` per read.
  BackwardPieces(std::FILE* file, std::int64_t end, std::size_t piece_size, std::size_t pieces_per_read);

  // The next piece nearer the start; false when no whole piece is left or
  // a read came short. The `piece_tail_room` bytes after a piece can be
  // read (the next piece's, or zeros past the last).
  bool next(const std::uint8_t** piece);

 private:
  bool refill();

  std::FILE* file_;
  std::int64_t start_;  // the file offset of buffer_[0]
  std::size_t piece_size_;
  std::size_t pieces_per_read_;
  std::size_t held_ = 0;  // pieces in the buffer not yet handed out
  std::vector<std::uint8_t> buffer_;
};

}  // namespace propsheet
