#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace sonvarek {

// The staged output as a codec library's callbacks write it: many small pieces,
// gathered here into large writes. What comes before a file is attached (headers a
// library writes while it is set up) waits in memory. After Detach, or after a write
// failed, every call fails and the file is not touched again.
class EncodedOutput {
 public:
  EncodedOutput();

  // Writes what waits into `file`, which is positioned at its start; false on a write error.
  bool Attach(File& file);
  // Stops using the file (it is about to be discarded); what waits is dropped.
  void Detach();

  bool Append(const uint8_t* bytes, size_t size);
  // Writes what waits at the file's current place.
  bool Flush();
  // Continues at `offset` from the stream's start (for headers rewritten at the end).
  bool SeekTo(uint64_t offset);
  // The stream's byte offset of the next byte appended.
  uint64_t Position() const { return position_; }

  // The system's text for a failed write, empty when none failed.
  std::string ErrorText() const { return errorText_; }

 private:
  bool Fail();

  File* file_ = nullptr;
  bool detached_ = false;
  std::vector<uint8_t> pending_;
  uint64_t position_ = 0;
  std::string errorText_;
};

}  // namespace sonvarek
